// What the panes say and select for a given state, without building them.

#include "AccountTexts.h"
#include "AppearancePane.h"
#include "GeneralPane.h"
#include "PreferencesTab.h"

#include <QTest>

using namespace dorvelle;

Q_DECLARE_METATYPE(dorvelle::AccountPaneState)
Q_DECLARE_METATYPE(std::optional<dorvelle::AccountStatus>)

class PaneTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the pane state, the glucose state, whether an account is stored, and the
    // expected status line, or none when nothing should show.
    void accountStatusLine_data() {
        QTest::addColumn<AccountPaneState>("pane");
        QTest::addColumn<GlucoseDisplayState>("state");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<std::optional<AccountStatus>>("status");
        const GlucoseReading reading{120, GlucoseTrend::flat, Instant{}};
        const auto error = GlucoseDisplayState::error(DexcomError::sessionExpired(), reading);
        const AccountPaneState busy{AccountDraft{}, std::nullopt, true};
        const AccountPaneState failed{std::nullopt, QStringLiteral("Nope."), false};
        // Signing in is shown even over a fetch error and is never red.
        QTest::newRow("busy wins, never red")
            << busy << error << true
            << std::optional(AccountStatus{QStringLiteral("Signing in\u2026"), false});
        // A failed sign-in shows its own message in red, even while readings load fine.
        QTest::newRow("a failed sign-in, red")
            << failed << GlucoseDisplayState::loaded(reading) << true
            << std::optional(AccountStatus{QStringLiteral("Nope."), true});
        QTest::newRow("connected")
            << AccountPaneState{} << GlucoseDisplayState::loaded(reading) << true
            << std::optional(AccountStatus{QStringLiteral("Connected."), false});
        // A failing fetch shows that error's user message in red.
        QTest::newRow("fetch failing, red")
            << AccountPaneState{} << error << true
            << std::optional(AccountStatus{DexcomError::sessionExpired().userMessage(), true});
        QTest::newRow("signed out")
            << AccountPaneState{} << GlucoseDisplayState::signedOut() << false
            << std::optional(AccountStatus{QStringLiteral("Not signed in."), false});
        // With an account stored, a signed-out state shows no line, unlike the row above where
        // none is stored.
        QTest::newRow("signed out but an account is stored")
            << AccountPaneState{} << GlucoseDisplayState::signedOut() << true
            << std::optional<AccountStatus>();
        QTest::newRow("loading says nothing")
            << AccountPaneState{} << GlucoseDisplayState::loading() << true
            << std::optional<AccountStatus>();
    }
    void accountStatusLine() {
        QFETCH(AccountPaneState, pane);
        QFETCH(GlucoseDisplayState, state);
        QFETCH(bool, stored);
        QFETCH(std::optional<AccountStatus>, status);
        QCOMPARE(accountStatus(pane, state, stored), status);
    }

    // 24 hours is popup entry 4 and 2 hours entry 1; 120 seconds shows as minutes, 45 as seconds.
    void popupsListWhatIsInEffect() {
        QCOMPARE(graphHoursIndex(24), 4);
        QCOMPARE(graphHoursIndex(2), 1);
        QCOMPARE(graphHoursTitle(1), QStringLiteral("1 hour"));
        QCOMPARE(pollIntervalTitle(120), QStringLiteral("2 min"));
        QCOMPARE(pollIntervalTitle(45), QStringLiteral("45 sec"));
    }

    // No Linux desktop asks for approval; the warning is there for one that would.
    void anOpenAtLoginWaitingForApprovalIsExplained() {
        // The two calls differ only in the second flag, and only when it is true is a warning
        // produced.
        QVERIFY(!loginItemWarning({true, false}, 15));
        const auto warning = loginItemWarning({true, true}, 15);
        QVERIFY(warning);
        QCOMPARE(warning->title,
                 QStringLiteral("Your desktop is stopping Dorvelle from opening at login"));
        QVERIFY(!warning->guidance.isEmpty());
    }

    // Groups show as bracketed titles and panes by their titles; General appears twice, once as a
    // group and once as a pane.
    void sidebarGroupsThePanes() {
        const auto rows = sidebarRows();
        QStringList shown;
        for (const auto& row : rows) {
            shown.append(std::holds_alternative<SidebarGroupRow>(row)
                             ? QStringLiteral("[") + std::get<SidebarGroupRow>(row).title +
                                   QLatin1Char(']')
                             : paneTitle(std::get<PreferencesTab>(row)));
        }
        QCOMPARE(shown.join(QLatin1Char(' ')),
                 QStringLiteral("[General] Account Display Appearance Alerts General [Dorvelle] "
                                "About More"));
    }
};

QTEST_MAIN(PaneTextsTest)
#include "PaneTextsTest.moc"
