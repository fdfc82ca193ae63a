// Clicking the panel's controls, on a panel that follows a real controller (scripted account,
// hand-driven time): each control reaches the controller operation or the host callback it
// stands for, and the panel rebuilds when what it shows changes.

#include "ControllerHarness.h"

#include "DropdownCards.h"
#include "DropdownContentView.h"
#include "DropdownFooter.h"

#include <QMenu>
#include <QTest>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

// Counts calls to the host's settings and quit callbacks, which the fixture hands to the panel, so
// a test can tell which control reached the host.
struct HostCalls {
    int settings = 0;
    int quit = 0;
};

// A signed-in controller with alerts on and a loaded reading, and a panel following it.
struct Fixture {
    // Declared before the panel, so the panel is destroyed first while the controller it follows
    // still exists.
    Harness h;
    HostCalls calls;
    DropdownContentView panel;

    // When signed in, the harness stores an account and lines up a client with two fallback
    // readings. Alerts are then switched on so the snooze menu appears, and settle() lets the
    // first fetch finish before the panel starts following the controller.
    explicit Fixture(bool signedIn = true) {
        if (signedIn) {
            h.storeAccount();
            h.lineUp()->fallback = QList{reading(112, 120), reading(109, 420)};
        }
        GlucoseController& c = h.make();
        AlertConfig config = c.alertConfig();
        config.enabled = true;
        c.setAlertConfig(config);
        settle();
        // The panel gets the two host callbacks and UTC as its zone, so snooze times do not depend
        // on the machine's zone.
        panel.followController(c, {[this] { ++calls.settings; }, [this] { ++calls.quit; }},
                               QTimeZone::utc());
        panel.show();
        // If the panel never appears, none of the clicks in the tests would mean anything, so the
        // run stops at once.
        if (!QTest::qWaitForWindowExposed(&panel)) {
            qFatal("the panel was not shown");
        }
    }

    GlucoseController& controller() { return *h.controller; }

    // Sums the requests over every client the harness made, so the count still holds after the
    // controller makes a new client.
    qsizetype fetches() const {
        qsizetype n = 0;
        for (const auto& client : h.made) {
            n += client->requests.size();
        }
        return n;
    }

    // Clicks the widget's centre, then settles so that the slot and any controller work it starts
    // have run before the caller checks. A failed QVERIFY here returns only from this helper; the
    // failure is recorded but the calling test goes on.
    static void click(QWidget* widget) {
        QVERIFY(widget != nullptr);
        QVERIFY(widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
};

} // namespace

class DropdownActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Fixes the locale so time texts such as the snooze banner's read the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { settle(); }

    // A refresh click must make exactly one more request and must not touch either host callback.
    void refreshFetchesOnce() {
        Fixture f;
        QCOMPARE(f.panel.content().model.kind, DropdownModel::Kind::reading);
        const qsizetype before = f.fetches();
        Fixture::click(f.panel.footer()->refreshButton());
        QCOMPARE(f.fetches(), before + 1);
        QCOMPARE(f.calls.settings, 0);
        QCOMPARE(f.calls.quit, 0);
    }

    void settingsAndQuitCallTheHost() {
        Fixture f;
        Fixture::click(f.panel.footer()->settingsButton());
        QCOMPARE(f.calls.settings, 1);
        QCOMPARE(f.calls.quit, 0);
        Fixture::click(f.panel.footer()->quitButton());
        QCOMPARE(f.calls.quit, 1);
        QCOMPARE(f.calls.settings, 1);
    }

    void quitShortcut() {
        Fixture f;
        f.panel.activateWindow();
        QTest::keyClick(&f.panel, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(f.calls.quit, 1);
    }

    void snoozeItems_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("30 minutes") << 0 << QStringLiteral("30 minutes") << qint64(30);
        QTest::newRow("1 hour") << 1 << QStringLiteral("1 hour") << qint64(60);
        QTest::newRow("2 hours") << 2 << QStringLiteral("2 hours") << qint64(120);
    }
    // The row's action is clicked at its own geometry inside the opened menu. The controller's
    // snooze end must then be the harness start instant plus the chosen minutes.
    void snoozeItems() {
        QFETCH(int, item);
        QFETCH(QString, title);
        QFETCH(qint64, minutes);
        Fixture f;
        DropdownSnoozeMenu* button = f.panel.footer()->snoozeMenu();
        QVERIFY(button != nullptr);
        QCOMPARE(button->toolTip(), QStringLiteral("Snooze all alerts for a set time"));
        Fixture::click(button);
        QMenu* menu = button->menu();
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 3);
        QAction* action = menu->actions().at(item);
        QCOMPARE(action->text(), title);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        settle();

        QCOMPARE(f.controller().alertState().snoozedUntil,
                 std::optional{addSeconds(start, static_cast<double>(minutes) * 60)});
        // The panel follows: the banner replaces the snooze menu.
        QVERIFY(f.panel.snoozeBanner() != nullptr);
        QVERIFY(f.panel.footer()->snoozeMenu() == nullptr);
    }

    void resumeEndsTheSnooze() {
        Fixture f;
        f.controller().snooze(60);
        settle();
        auto* banner = qobject_cast<DropdownSnoozeBannerView*>(f.panel.snoozeBanner());
        QVERIFY(banner != nullptr);
        QCOMPARE(banner->text(), QStringLiteral("Alerts snoozed until 9:00 AM"));
        QCOMPARE(banner->resumeButton()->toolTip(), QStringLiteral("Resume alerts now"));
        Fixture::click(banner->resumeButton());
        QCOMPARE(f.controller().alertState().snoozedUntil, std::nullopt);
        QVERIFY(f.panel.snoozeBanner() == nullptr);
        QVERIFY(f.panel.footer()->snoozeMenu() != nullptr);
    }

    // The disabled refresh button is clicked anyway, to show that a click on it makes no client.
    void signedOut() {
        Fixture f(false);
        QCOMPARE(f.panel.content().model.kind, DropdownModel::Kind::signedOut);
        DropdownActionButton* refresh = f.panel.footer()->refreshButton();
        QVERIFY(!refresh->isEnabled());
        Fixture::click(refresh);
        QVERIFY(f.h.made.isEmpty());
        // The card's own button opens the settings.
        auto* card = qobject_cast<DropdownSignedOutCardView*>(f.panel.mainCard());
        QVERIFY(card != nullptr);
        QCOMPARE(card->settingsButton()->text(), QStringLiteral("Open Settings\u2026"));
        Fixture::click(card->settingsButton());
        QCOMPARE(f.calls.settings, 1);
    }

    // Changing the unit and the low threshold must give a new main card widget, not an update of
    // the old one.
    void rebuildsWhenWhatItShowsChanges() {
        Fixture f;
        QWidget* before = f.panel.mainCard();
        f.controller().setUnit(GlucoseUnit::mmol);
        f.controller().setLowThresholdMgdl(80);
        settle();
        QCOMPARE(f.panel.content().unit, GlucoseUnit::mmol);
        QCOMPARE(f.panel.content().range.lowMgdl, 80);
        QVERIFY(f.panel.mainCard() != before);

        // A failed refresh keeps the reading and adds the failure.
        f.h.made.last()->queue(DexcomError::sessionExpired());
        await(f.controller().refresh());
        settle();
        QCOMPARE(f.panel.content().model.kind, DropdownModel::Kind::reading);
        QCOMPARE(f.panel.content().model.failureText,
                 std::optional{DexcomError::sessionExpired().userMessage()});

        f.controller().signOut();
        settle();
        QCOMPARE(f.panel.content().model.kind, DropdownModel::Kind::signedOut);
        QVERIFY(!f.panel.footer()->refreshButton()->isEnabled());
    }

    // The panel's clock is the controller's: the ages move with it, not with the machine.
    void nowComesFromTheControllersClock() {
        Fixture f;
        QCOMPARE(f.panel.content().now, start);
        f.h.time->advance(1000);
        f.panel.rebuildFromController();
        QCOMPARE(f.panel.content().now, addSeconds(start, 1000));
    }
};

QTEST_MAIN(DropdownActionsTest)
#include "DropdownActionsTest.moc"
