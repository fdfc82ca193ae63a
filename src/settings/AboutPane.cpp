/*
 * Builds the About settings pane as a vertical stack of sections. It starts with a header of icon,
 * app name and version line, then the tagline and disclaimers. An optional Software Update section
 * follows, then a privacy link and the support actions. Buttons reach the updater, the desktop
 * actions or the support-mail helpers through lambdas that capture pointers taken from the
 * PaneContext and a QPointer to the window. Support mail contents are gathered from the controller
 * only when a button is pressed, so they describe the state at that moment.
 */
#include "AboutPane.h"

#include "AppUpdater.h"
#include "BuildInfo.h"
#include "GlucoseController.h"
#include "PreferencesTab.h"
#include "RowKit.h"
#include "Symbols.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dorvelle {

// Only a blank or whitespace-only version becomes "?"; a non-blank one is used untrimmed. For
// example, ("1.2", "") gives "Version 1.2" and ("  ", "abc") gives "Version ? (abc)".
QString versionLine(const QString& version, const QString& build) {
    QString line =
        QStringLiteral("Version ") + (version.trimmed().isEmpty() ? QStringLiteral("?") : version);
    if (!build.trimmed().isEmpty()) {
        line += QStringLiteral(" (") + build + QLatin1Char(')');
    }
    return line;
}

namespace {

// The icon tile sits beside a column of name and version; the column gets stretch factor 1 so it
// takes the remaining width.
QWidget* makeHeader() {
    auto* header = new QWidget;
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    auto* icon = new SymbolTile(QStringLiteral("drop.fill"), QColor::fromRgbF(0.13f, 0.47f, 0.95f),
                                SymbolTile::Style{56, 13, 34, 0}, false);
    line->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = new QLabel(QStringLiteral("Dorvelle"));
    name->setFont(uiFont(20, QFont::Bold));
    column->addWidget(name);
    auto* version = new QLabel(versionLine(BuildInfo::version(), BuildInfo::revision()));
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setFont(uiFont(12));
    // Mouse selection lets the user copy the version text.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(version);
    line->addLayout(column, 1);
    return header;
}

} // namespace

QWidget* makeAboutPane(const PaneContext& context, AppUpdater* updater,
                       CopyReportButton::Scheduler copyScheduler) {
    // The lambdas below capture these pointers, so the controller and the desktop actions must
    // outlive every button that can still fire.
    GlucoseController* controller = &context.controller;
    const DesktopActions* desktop = &context.desktop;
    // QPointer is cleared when the window is deleted, so a captured copy never dangles after the
    // settings window goes away.
    const QPointer<QWidget> window = context.window;
    auto* pane = new PaneStack(paneTitle(PreferencesTab::about), {});
    pane->addBlock(makeHeader());
    auto* tagline = makeFootnote(QStringLiteral("Dexcom CGM glucose and trend in your menu bar - "
                                                "for yourself or someone you care for."));
    tagline->setFont(uiFont(13));
    pane->addBlock(tagline);
    pane->addFootnote(QStringLiteral(
        "Dorvelle is not a medical device and is not a substitute for your Dexcom app or a "
        "blood glucose meter.  Do not use it to make treatment decisions.  Always confirm a "
        "reading in your Dexcom app or with a fingerstick before you act on it."));
    pane->addFootnote(QStringLiteral(
        "Dorvelle works with Dexcom Share.  Dexcom, Dexcom Share, Dexcom G6 and Dexcom G7 are "
        "names and marks of Dexcom, Inc.  Dorvelle is independent of Dexcom, Inc. and is not "
        "affiliated with, endorsed by or sponsored by Dexcom, Inc."));
    pane->addFootnote(QStringLiteral(
        "Compatible with Dexcom G6, Dexcom G7, and Dexcom G7 15 Day when Dexcom Share is "
        "enabled.  Share availability and supported systems may vary by country."));
    pane->endSection();

    // With a null updater the whole section is skipped, its footnote included.
    if (updater) {
        SettingsCard* updates = pane->addSection(QStringLiteral("Software Update"));
        // The toggle starts from the updater's snapshot taken while the pane is built.
        auto* automatic = new ContrastToggle(updater->snapshot().automaticallyChecks);
        automatic->setObjectName(QStringLiteral("automaticUpdatesToggle"));
        // The updater is the connection's context, so the handler is dropped if the updater is
        // destroyed before the toggle.
        QObject::connect(automatic, &ContrastToggle::changed, updater,
                         [updater](bool on) { updater->setAutomaticallyChecks(on); });
        updates->addRow(new SettingsRow(
            QStringLiteral("arrow.down.circle.fill"), TileTint::blue,
            QStringLiteral("Check for updates automatically"),
            QStringLiteral("Dorvelle looks for a new version once a day."), automatic,
            QStringLiteral("Turn the daily check for a new version of Dorvelle on or off")));
        auto* now = makeButton(QStringLiteral("Check Now"),
                               QStringLiteral("Look for a newer version of Dorvelle now"));
        now->setObjectName(QStringLiteral("checkNowButton"));
        QObject::connect(now, &QPushButton::clicked, updater, [updater] { updater->checkNow(); });
        updates->addRow(new SettingsRow(QStringLiteral("arrow.triangle.2.circlepath"),
                                        TileTint::green, QStringLiteral("Check for updates"),
                                        QStringLiteral("See if a newer version of Dorvelle is "
                                                       "ready."),
                                        now));
        pane->addFootnote(QStringLiteral(
            "Dorvelle only tells you that a new version is out and where to find it; your "
            "package manager downloads and installs it."));
        pane->endSection();
    }

    SettingsCard* privacy = pane->addSection(QStringLiteral("Privacy"));
    auto* open =
        makeButton(QStringLiteral("Open"), QStringLiteral("Open the Dorvelle privacy policy"));
    open->setObjectName(QStringLiteral("privacyButton"));
    // Using the button as context ties the connection's lifetime to the button alone.
    QObject::connect(open, &QPushButton::clicked, open,
                     [desktop] { desktop->openUrl(privacyPolicyUrl); });
    privacy->addRow(new SettingsRow(QStringLiteral("hand.raised.fill"), TileTint::blue,
                                    QStringLiteral("Privacy policy"),
                                    QStringLiteral("How Dorvelle handles Dexcom credentials, "
                                                   "glucose readings, settings, and "
                                                   "notifications."),
                                    open));
    pane->endSection();

    SettingsCard* support = pane->addSection(QStringLiteral("Support"));
    // The address is copied once and reused in both tool tips and in the copy-report lambda.
    const QString address = SupportContact::supportAddress;
    auto* bug = makeButton(QStringLiteral("Report a Bug\u2026"),
                           QStringLiteral("Open a pre-filled bug report email to ") + address);
    bug->setObjectName(QStringLiteral("reportBugButton"));
    // Diagnostics are gathered at click time, not while the pane is built, so the report reflects
    // the controller's state when it is sent.
    QObject::connect(bug, &QPushButton::clicked, bug, [controller, desktop, window] {
        sendSupportEmail(SupportContact::bugReport(SupportContact::gather(*controller)), *desktop,
                         window);
    });
    support->addRow(new SettingsRow(QStringLiteral("ladybug.fill"), TileTint::red,
                                    QStringLiteral("Report a bug"),
                                    QStringLiteral("Something not working?  Tell us what "
                                                   "happened."),
                                    bug));
    auto* contact = makeButton(QStringLiteral("Contact Support\u2026"),
                               QStringLiteral("Open a new email to ") + address);
    contact->setObjectName(QStringLiteral("contactSupportButton"));
    QObject::connect(contact, &QPushButton::clicked, contact, [controller, desktop, window] {
        sendSupportEmail(SupportContact::supportRequest(SupportContact::gather(*controller)),
                         *desktop, window);
    });
    support->addRow(new SettingsRow(QStringLiteral("envelope.fill"), TileTint::blue,
                                    QStringLiteral("Contact support"), {}, contact));
    // The first argument builds the report text from the support address and a freshly gathered
    // bug report each time it is invoked. copyScheduler is moved into the button and not used
    // again here.
    auto* copy = new CopyReportButton(
        [controller, address] {
            return SupportContact::copiedReport(
                address, SupportContact::bugReport(SupportContact::gather(*controller)));
        },
        std::move(copyScheduler));
    copy->setObjectName(QStringLiteral("copyReportButton"));
    copy->setToolTip(QStringLiteral("Copy a bug report with our address and the diagnostics, to "
                                    "paste into any email"));
    support->addRow(new SettingsRow(
        QStringLiteral("doc.on.doc.fill"), TileTint::gray, QStringLiteral("Email app not set up?"),
        QStringLiteral("Copy the report and paste it into any email."), copy));
    // The footnote is added after the three support rows, so it sits below the card.
    pane->addFootnote(QStringLiteral("Emails include your app version, system version and "
                                     "connection status - never your readings, password or "
                                     "account name."));
    pane->endSection();
    return pane;
}

} // namespace dorvelle
