/*
 * Builds the More pane: one card lists the maker's other apps, each as a row with a Visit button,
 * and a right-aligned button under the card opens the catalogue. Every button calls openUrl
 * through a pointer to the context's DesktopActions, which its lambda captures, so that object
 * must outlive the pane.
 */
#include "MorePane.h"

#include "PreferencesTab.h"
#include "RowKit.h"

#include <QHBoxLayout>

namespace dorvelle {

// Every entry has appStoreSafe set; makeMorePane shows all of them and does not read that flag.
QList<OmbrixApp> OmbrixApps::all() {
    return {
        {QStringLiteral("Fennick"),
         QStringLiteral("Tidy the top bar: hide, group and reorder its items."),
         QStringLiteral("https://ombrix.app/fennick"), true},
        {QStringLiteral("Quillet"), QStringLiteral("A scratch pad that lives in the top bar."),
         QStringLiteral("https://ombrix.app/quillet"), true},
        {QStringLiteral("Hourwise"),
         QStringLiteral("Time zones of the people you work with, at a glance."),
         QStringLiteral("https://ombrix.app/hourwise"), true},
    };
}

QWidget* makeMorePane(const PaneContext& context) {
    const DesktopActions* desktop = &context.desktop;
    auto* pane = new PaneStack(paneTitle(PreferencesTab::more),
                               QStringLiteral("Other small apps by the makers of Dorvelle."));
    SettingsCard* card = pane->addSection(QStringLiteral("Apps by Ombrix"));
    // Tints cycle by row: the three apps take index 0, 1 and 2, giving orange, indigo and teal. A
    // fourth would get orange again through index % 3.
    const TileTint tints[] = {TileTint::orange, TileTint::indigo, TileTint::teal};
    int index = 0;
    for (const OmbrixApp& app : OmbrixApps::all()) {
        auto* visit =
            makeButton(QStringLiteral("Visit"), QStringLiteral("Open the ") + app.name +
                                                    QStringLiteral(" page in your browser"));
        const QUrl url(app.urlString);
        // The button is the connection's context object, so the connection ends with the button.
        // The url is built once per row and captured by value.
        QObject::connect(visit, &QPushButton::clicked, visit,
                         [desktop, url] { desktop->openUrl(url); });
        card->addRow(new SettingsRow(QStringLiteral("square.grid.2x2.fill"), tints[index++ % 3],
                                     app.name, app.tagline, visit));
    }
    auto* all = makeButton(QStringLiteral("See All Apps"),
                           QStringLiteral("Open the Ombrix catalogue in your browser"));
    all->setObjectName(QStringLiteral("catalogueButton"));
    QObject::connect(all, &QPushButton::clicked, all,
                     [desktop] { desktop->openUrl(OmbrixApps::catalogue); });
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    // The 6-point right margin lines the button up with the card's drawn background, which sits 6
    // points inside the card's bounds.
    layout->setContentsMargins(0, 0, 6, 0);
    // The stretch before the button pushes it to the right end of the line.
    layout->addStretch(1);
    layout->addWidget(all);
    pane->addBlock(line);
    return pane;
}

} // namespace dorvelle
