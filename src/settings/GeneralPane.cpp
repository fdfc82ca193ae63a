/*
 * Builds the General settings pane: the poll interval pop-up and, when a LoginItem exists, the
 * launch-at-login toggle with any failure or approval warning. Flipping the toggle calls the login
 * item, stores its result in the shared GeneralPaneState and asks for a rebuild. The new pane then
 * reads the real state back from a fresh snapshot. The state object carries the last failure
 * across rebuilds and records the snapshot each build used.
 */
#include "GeneralPane.h"

#include "GlucoseController.h"
#include "PermissionGuidance.h"
#include "PreferencesTab.h"
#include "RowKit.h"

#include <QVBoxLayout>

#include <algorithm>

namespace dorvelle {

// The offered choices get fixed labels; any other value reads as seconds, so 90 gives "90 sec".
QString pollIntervalTitle(qint64 seconds) {
    switch (seconds) {
    case 30:
        return QStringLiteral("30 sec");
    case 60:
        return QStringLiteral("1 min");
    case 120:
        return QStringLiteral("2 min");
    case 300:
        return QStringLiteral("5 min");
    default:
        return QString::number(seconds) + QStringLiteral(" sec");
    }
}

// Only a snapshot that is waiting for approval yields a warning; its guidance comes from
// PermissionGuidance for the given OS major version.
std::optional<LoginItemWarning> loginItemWarning(const LoginItemSnapshot& snapshot,
                                                 int osMajorVersion) {
    if (!snapshot.needsApproval) {
        return std::nullopt;
    }
    return LoginItemWarning{
        QStringLiteral("Your desktop is stopping Dorvelle from opening at login"),
        PermissionGuidance::backgroundActivity(osMajorVersion)};
}

QWidget* makeGeneralPane(const PaneContext& context, LoginItem* loginItem,
                         GeneralPaneState& state) {
    GlucoseController* controller = &context.controller;
    auto* pane = new PaneStack(paneTitle(PreferencesTab::general),
                               QStringLiteral("How often Dorvelle checks Dexcom, and whether it "
                                              "starts when you log in."));

    SettingsCard* refresh = pane->addSection(QStringLiteral("Refresh"));
    // A stored interval outside the offered ones is appended: 90 gives 30, 60, 120, 300, 90, with
    // "90 sec" selected at index 4.
    QList<qint64> intervals(pollIntervalChoices.begin(), pollIntervalChoices.end());
    const qint64 current = controller->pollIntervalSeconds();
    if (!intervals.contains(current)) {
        intervals.append(current);
    }
    QStringList titles;
    for (const qint64 seconds : intervals) {
        titles.append(pollIntervalTitle(seconds));
    }
    auto* interval = makePopup(titles, static_cast<int>(intervals.indexOf(current)));
    interval->setObjectName(QStringLiteral("pollIntervalPopup"));
    // intervals is captured by copy, so each index keeps pointing to the entry built here,
    // including an appended one.
    QObject::connect(interval, &QComboBox::activated, controller, [controller, intervals](int i) {
        if (i >= 0 && i < intervals.size()) {
            controller->setPollIntervalSeconds(intervals[i]);
        }
    });
    refresh->addRow(new SettingsRow(QStringLiteral("arrow.clockwise"), TileTint::blue,
                                    QStringLiteral("Update every"), {}, interval));
    pane->addFootnote(QStringLiteral("Dexcom posts a new reading about every 5 minutes; a "
                                     "shorter interval picks it up sooner but makes more "
                                     "requests."));
    pane->endSection();

    // Cleared first so that a pane built without a login item keeps no snapshot from an earlier
    // build.
    state.builtWith.reset();
    if (loginItem) {
        const LoginItemSnapshot snapshot = loginItem->snapshot();
        state.builtWith = snapshot;
        SettingsCard* startup = pane->addSection(QStringLiteral("Startup"));
        auto* launch = new ContrastToggle(snapshot.enabled);
        launch->setObjectName(QStringLiteral("launchAtLoginToggle"));
        // The lambda holds a reference to state, so state must outlive the toggle. The result
        // replaces loginItemFailure, so a change that reports no failure clears the old message.
        // It is stored before rebuild() so the new pane shows it.
        QObject::connect(launch, &ContrastToggle::changed, launch,
                         [loginItem, &state, rebuild = context.rebuild](bool on) {
                             // The rebuilt pane shows the real state, and why it is not the
                             // one asked for.
                             state.loginItemFailure = loginItem->setOpenAtLogin(on);
                             rebuild();
                         });
        startup->addRow(new SettingsRow(QStringLiteral("power"), TileTint::green,
                                        QStringLiteral("Launch at login"),
                                        QStringLiteral("Open Dorvelle automatically when you "
                                                       "sign in."),
                                        launch));
        // The failure footnote gets an object name so it can be found by that name.
        if (state.loginItemFailure) {
            pane->addFootnote(*state.loginItemFailure, FootnoteTone::failure)
                ->setObjectName(QStringLiteral("loginItemFailure"));
        }
        // The failure and the approval warning can both show; the warning puts its title and
        // guidance on separate lines.
        if (const auto warning = loginItemWarning(snapshot, 0)) {
            pane->addFootnote(warning->title + QStringLiteral("\n") + warning->guidance,
                              FootnoteTone::failure);
        }
        pane->endSection();
    }
    return pane;
}

} // namespace dorvelle
