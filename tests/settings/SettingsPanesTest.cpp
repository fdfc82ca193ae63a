// The settings panes driven like a user would, on a real controller whose preferences are the
// test's own preferences file.

#include "AccentSwatchRow.h"
#include "ContrastToggle.h"
#include "SegmentedControl.h"
#include "SettingsFixture.h"
#include "SettingsSidebar.h"
#include "SettingsWindowPresenter.h"
#include "ShareSimulator.h"
#include "SidebarIconStyle.h"
#include "Stepper.h"
#include "SymbolTile.h"
#include "WindowFrame.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

// setCurrentIndex alone does not emit activated, which Qt emits only for user interaction, so the
// helper emits it to stand in for a user's pick.
void choose(QComboBox* popup, int index) {
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

// Runs a QCoro task to completion from plain test code: an immediately invoked coroutine stores
// the result and sets a flag, while qWaitFor spins the event loop until the flag is set or 15 s
// pass.
template <typename T>
std::optional<T> awaitTask(QCoro::Task<T> task) {
    // Shared pointers keep the result slot and the flag alive for the inner coroutine even when
    // this function has already returned after a timeout.
    auto result = std::make_shared<std::optional<T>>();
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> r,
       std::shared_ptr<bool> d) -> QCoro::Task<void> {
        *r = co_await std::move(t);
        *d = true;
    }(std::move(task), result, done);
    // On timeout the caller gets nullopt, which is distinct from a finished task whose result is
    // itself empty.
    if (!QTest::qWaitFor([&] { return *done; }, 15000)) {
        return std::nullopt;
    }
    return *result;
}

} // namespace

// Every case builds its own SettingsFixture against one Share simulator started for the whole run;
// the fixture's preferences file is removed at the start of each case unless kept.
class SettingsPanesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShareSimulator> _sim;

private Q_SLOTS:
    void initTestCase();
    void init();

    void everyControlWritesTheControllerAndThePreferencesFile();
    void unknownStoredValuesSelectTheFallbacksWithoutWriting();
    void thresholdSteppersStopAtTheirLimits();
    void signInWithAnEmptyFieldDoesNothing_data();
    void signInWithAnEmptyFieldDoesNothing();
    void aFailedSignInSaysWhichAccountIsStillInUse_data();
    void aFailedSignInSaysWhichAccountIsStillInUse();
    void aSignInThatWorksSwitchesTheAccount();
    void switchingPanesDuringASignInKeepsItsDraft();
    void launchAtLoginFollowsTheRealStateEverySecond();
    void panesAreRebuiltOrKeptAndReselectingReinstalls();
    void closingHidesTheWindowAndKeepsItsFrame();
    void theAccentIconSwitchRecoloursEverySidebarTileAtOnce();
    void theAlertsPaneIsRebuiltWhenThePermissionStepChanges();
    void thePresenterMakesOneWindowAndShowsItAgain();
};

// A fixed seed and a frozen simulator keep its answers the same from run to run.
void SettingsPanesTest::initTestCase() {
    ShareSimulator::Options options;
    options.seed = 11;
    options.frozen = true;
    _sim = std::make_unique<ShareSimulator>(options);
    QVERIFY2(_sim->start(), qPrintable(_sim->errorString()));
    // The Share URL goes into the environment before any controller exists, so every sign-in in
    // these cases reaches the simulator.
    qputenv("DORVELLE_SHARE_URL", _sim->baseUrl().toString().toUtf8());
}

// Faults queued by one case and requests logged by another are cleared so each case sees only its
// own.
void SettingsPanesTest::init() {
    _sim->clearFaults();
    _sim->clearRequestLog();
}

// Table driven: for each case the pane is selected, the control is found by object name and
// operated, then both the controller's value and the key in the preferences file are checked.
void SettingsPanesTest::everyControlWritesTheControllerAndThePreferencesFile() {
    SettingsFixture f;
    f.open(PreferencesTab::display);
    const GlucoseController& c = *f.controller;

    enum class Action { click, up, down, segment, pick, swatch };
    // stored is the JSON as written to the file; a real-valued setting such as the font size is
    // written as an object with a "$double" key even when whole, while integer settings are plain
    // numbers.
    struct Case {
        PreferencesTab tab;
        const char* control;
        Action action;
        int argument;
        std::function<QString()> controllerValue;
        const char* key;
        QJsonValue stored;
    };
    // Goes through QVariant so bools become "true"/"false" and integers their decimal text,
    // comparable with the expected strings.
    const auto text = [](auto value) { return QVariant::fromValue(value).toString(); };
    const Case cases[] = {
        {PreferencesTab::display, "unitControl", Action::segment, 1,
         [&] { return rawValue(c.unit()); }, "display.unit", QStringLiteral("mmol")},
        {PreferencesTab::display, "lowStepper", Action::up, 0,
         [&] { return text(c.lowThresholdMgdl()); }, "range.lowMgdl", 75},
        {PreferencesTab::display, "highStepper", Action::down, 0,
         [&] { return text(c.highThresholdMgdl()); }, "range.highMgdl", 175},
        {PreferencesTab::display, "showDeltaToggle", Action::click, 0,
         [&] { return text(c.showDelta()); }, "display.showDelta", false},
        {PreferencesTab::appearance, "fontSizeStepper", Action::up, 0,
         [&] { return text(c.menuBarFontSize()); }, "menubar.fontSize",
         QJsonObject{{QStringLiteral("$double"), 17}}},
        {PreferencesTab::appearance, "colorModePopup", Action::pick, 3,
         [&] { return rawValue(c.menuBarColorMode()); }, "menubar.colorMode",
         QStringLiteral("mono")},
        {PreferencesTab::appearance, "showTrendArrowToggle", Action::click, 0,
         [&] { return text(c.showTrendArrow()); }, "menubar.showArrow", false},
        {PreferencesTab::appearance, "showMiniGraphToggle", Action::click, 0,
         [&] { return text(c.showMiniGraph()); }, "menubar.showMiniGraph", true},
        {PreferencesTab::appearance, "accentSwatches", Action::swatch, int(DropdownAccent::pink),
         [&] { return rawValue(c.dropdownAccent()); }, "menubar.dropdownAccent",
         QStringLiteral("pink")},
        {PreferencesTab::appearance, "graphHoursPopup", Action::pick, 4,
         [&] { return text(c.graphHours()); }, "graph.hours", 24},
        {PreferencesTab::appearance, "iconAccentToggle", Action::click, 0,
         [text] { return text(SidebarIconStyle::instance().useAccent()); },
         "settings.sidebarIconsUseAccent", true},
        {PreferencesTab::general, "pollIntervalPopup", Action::pick, 3,
         [&] { return text(c.pollIntervalSeconds()); }, "poll.intervalSeconds", 300},
    };
    // One expected controller value per case, in the same order as cases; index walks both lists
    // together.
    const QStringList expectedControllerValues{
        QStringLiteral("mmol"),  QStringLiteral("75"),   QStringLiteral("175"),
        QStringLiteral("false"), QStringLiteral("17"),   QStringLiteral("mono"),
        QStringLiteral("false"), QStringLiteral("true"), QStringLiteral("pink"),
        QStringLiteral("24"),    QStringLiteral("true"), QStringLiteral("300")};

    int index = 0;
    for (const Case& test : cases) {
        const QString name = QString::fromLatin1(test.control);
        // The pane is selected first because control() looks only inside that tab's pane and
        // returns null when it is not built.
        f.window->selectPane(test.tab);
        QWidget* control = f.control<QWidget>(test.tab, name);
        QVERIFY2(control, test.control);
        // Each action is cast to the concrete control type the named widget is expected to have.
        switch (test.action) {
        case Action::click:
            QTest::mouseClick(control, Qt::LeftButton);
            break;
        case Action::up:
            QTest::mouseClick(static_cast<Stepper*>(control)->incrementButton(), Qt::LeftButton);
            break;
        case Action::down:
            QTest::mouseClick(static_cast<Stepper*>(control)->decrementButton(), Qt::LeftButton);
            break;
        case Action::segment:
            QTest::mouseClick(static_cast<SegmentedControl*>(control)->segment(test.argument),
                              Qt::LeftButton);
            break;
        case Action::pick:
            choose(static_cast<QComboBox*>(control), test.argument);
            break;
        case Action::swatch: {
            auto* row = static_cast<AccentSwatchRow*>(control);
            // The swatch is clicked at the centre of its own rectangle, chosen by the accent that
            // the case's argument converts to.
            QTest::mouseClick(row, Qt::LeftButton, {},
                              row->swatchRect(DropdownAccent(test.argument)).center());
            break;
        }
        }
        QCOMPARE(test.controllerValue(), expectedControllerValues[index++]);
        // The whole value under the key is compared, so a number written as "$double" where a
        // plain integer is expected fails here.
        QVERIFY2(SettingsFixture::fileContents().value(QLatin1String(test.key)) == test.stored,
                 test.key);
    }
    // The icon accent case turned the shared sidebar style on; it is switched back because that
    // instance outlives this fixture.
    SidebarIconStyle::instance().set(*f.prefs, false);
}

void SettingsPanesTest::unknownStoredValuesSelectTheFallbacksWithoutWriting() {
    { SettingsFixture clean; }
    // None of these values are among the choices the controls offer, except that the poll interval
    // is displayed as stored.
    const QJsonObject stored{
        {QStringLiteral("graph.hours"), 2},
        {QStringLiteral("menubar.colorMode"), QStringLiteral("rainbow")},
        {QStringLiteral("menubar.dropdownAccent"), QStringLiteral("plaid")},
        {QStringLiteral("menubar.fontSize"), QJsonObject{{QStringLiteral("$double"), 15.6}}},
        {QStringLiteral("poll.intervalSeconds"), 45},
    };
    {
        // The file is written before a fixture that keeps it opens the window, so the panes are
        // built from these values.
        QFile file(FilePreferencesStore::defaultPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(stored).toJson());
    }
    SettingsFixture f(true);
    f.open(PreferencesTab::appearance);
    QCOMPARE(f.control<QComboBox>(PreferencesTab::appearance, QStringLiteral("graphHoursPopup"))
                 ->currentText(),
             QStringLiteral("3 hours"));
    QCOMPARE(f.control<QComboBox>(PreferencesTab::appearance, QStringLiteral("colorModePopup"))
                 ->currentText(),
             QStringLiteral("Value & arrow"));
    QCOMPARE(
        f.control<AccentSwatchRow>(PreferencesTab::appearance, QStringLiteral("accentSwatches"))
            ->selectedAccent(),
        DropdownAccent::blue);
    // Whole points, though 15.6 is stored.
    QCOMPARE(f.control<Stepper>(PreferencesTab::appearance, QStringLiteral("fontSizeStepper"))
                 ->valueLabel()
                 ->text(),
             QStringLiteral("16 pt"));
    // The General pane is built only once selected, so its popup is looked up after switching to
    // it.
    f.window->selectPane(PreferencesTab::general);
    QCOMPARE(f.control<QComboBox>(PreferencesTab::general, QStringLiteral("pollIntervalPopup"))
                 ->currentText(),
             QStringLiteral("45 sec"));
    // Showing fallbacks and a rounded 16 must leave the file byte-for-byte equal in content to
    // what was written.
    QCOMPARE(SettingsFixture::fileContents(), stored);
}

// The thresholds are set on the controller before the window opens, so the steppers start from 295
// and 60.
void SettingsPanesTest::thresholdSteppersStopAtTheirLimits() {
    SettingsFixture f;
    f.makeController();
    f.controller->setLowThresholdMgdl(295);
    f.controller->setHighThresholdMgdl(60);
    f.open(PreferencesTab::display);
    auto* low = f.control<Stepper>(PreferencesTab::display, QStringLiteral("lowStepper"));
    auto* high = f.control<Stepper>(PreferencesTab::display, QStringLiteral("highStepper"));
    // Two increments from 295: the first reaches 300 and the second is held there; the decrement
    // from 60 is held at 60.
    low->stepBy(1);
    low->stepBy(1);
    high->stepBy(-1);
    QCOMPARE(f.controller->lowThresholdMgdl(), 300);
    QCOMPARE(f.controller->highThresholdMgdl(), 60);
    QCOMPARE(low->valueLabel()->text(), QStringLiteral("300 mg/dL"));
    QCOMPARE(SettingsFixture::fileContents().value(QLatin1String("range.lowMgdl")), 300);
    QCOMPARE(SettingsFixture::fileContents().value(QLatin1String("range.highMgdl")), 60);
    // 60 + 68 × 5 = 400, exactly the high maximum.
    high->stepBy(68);
    QCOMPARE(f.controller->highThresholdMgdl(), 400);
}

void SettingsPanesTest::signInWithAnEmptyFieldDoesNothing_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::newRow("no username") << QString() << QStringLiteral("demo");
    QTest::newRow("no password") << QStringLiteral("demo") << QString();
    QTest::newRow("neither") << QString() << QString();
}

// A sign-in with a missing field is expected to leave the pane, its state and the status untouched
// and to send no request.
void SettingsPanesTest::signInWithAnEmptyFieldDoesNothing() {
    QFETCH(QString, username);
    QFETCH(QString, password);
    SettingsFixture f;
    f.open(PreferencesTab::account);
    QWidget* paneBefore = f.detail().pane(PreferencesTab::account);
    f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("usernameField"))
        ->setText(username);
    f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("passwordField"))
        ->setText(password);
    QTest::mouseClick(
        f.control<QPushButton>(PreferencesTab::account, QStringLiteral("signInButton")),
        Qt::LeftButton);
    // Lets any work queued by the click run before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(f.detail().pane(PreferencesTab::account), paneBefore);
    QCOMPARE(f.detail().accountState(), AccountPaneState{});
    QCOMPARE(f.control<QLabel>(PreferencesTab::account, QStringLiteral("accountStatus"))->text(),
             QStringLiteral("Not signed in."));
    QVERIFY(_sim->requestLog().isEmpty());
}

// The expected status depends on whether an account was in use and whether the attempt names it: a
// different name reports that the old account is kept, the same name in other letter case counts
// as the same account and reports that the saved password is kept.
void SettingsPanesTest::aFailedSignInSaysWhichAccountIsStillInUse_data() {
    QTest::addColumn<bool>("signedInBefore");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QString>("status");
    const QString refused = DexcomError::invalidCredentials().userMessage();
    const QString unknown = DexcomError::accountNotFound().userMessage();
    QTest::newRow("nobody signed in") << false << QStringLiteral("demo") << refused;
    QTest::newRow("another account")
        << true << QStringLiteral("casey")
        << QStringLiteral("Couldn't sign in as casey.  ") + unknown +
               QStringLiteral("  Dorvelle is still signed in as demo.");
    QTest::newRow("same account, other letter case")
        << true << QStringLiteral("DEMO")
        << QStringLiteral("Couldn't update the sign-in.  ") + refused +
               QStringLiteral("  Dorvelle keeps using the saved password.");
}

void SettingsPanesTest::aFailedSignInSaysWhichAccountIsStillInUse() {
    QFETCH(bool, signedInBefore);
    QFETCH(QString, attempt);
    QFETCH(QString, status);
    SettingsFixture f;
    GlucoseController& controller = f.makeController();
    if (signedInBefore) {
        // Signs in through the controller directly; the check needs the task to have finished and
        // its result to be empty.
        const auto outcome = awaitTask(
            controller.signIn(QStringLiteral("demo"), QStringLiteral("demo"), DexcomRegion::us));
        QVERIFY(outcome && !*outcome);
    }
    f.open(PreferencesTab::account);
    f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("usernameField"))
        ->setText(attempt);
    f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("passwordField"))
        ->setText(QStringLiteral("wrong password"));
    choose(f.control<QComboBox>(PreferencesTab::account, QStringLiteral("regionPopup")), 0);
    QTest::mouseClick(
        f.control<QPushButton>(PreferencesTab::account, QStringLiteral("signInButton")),
        Qt::LeftButton);
    // The sign-in runs asynchronously: right after the click the pane is busy, says so and
    // disables the button until the simulator answers.
    QVERIFY(f.detail().accountState().busy);
    QCOMPARE(f.control<QLabel>(PreferencesTab::account, QStringLiteral("accountStatus"))->text(),
             QStringLiteral("Signing in\u2026"));
    QVERIFY(!f.control<QPushButton>(PreferencesTab::account, QStringLiteral("signInButton"))
                 ->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!f.detail().accountState().busy, 15000);

    auto* label = f.control<QLabel>(PreferencesTab::account, QStringLiteral("accountStatus"));
    QCOMPARE(label->text(), status);
    // The status label carries a "failure" property that is true after a failed attempt.
    QCOMPARE(label->property("failure").toBool(), true);
    // The draft keeps the name and region, never the password.
    QCOMPARE(f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("usernameField"))->text(),
             attempt);
    QCOMPARE(f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("passwordField"))->text(),
             QString());
    // A failed attempt changes nothing in the controller: the earlier account, or none, is still
    // in use.
    QCOMPARE(controller.account(),
             signedInBefore ? std::optional(QStringLiteral("demo")) : std::nullopt);
    // Switching to the pane again shows the stored account and forgets the failure.
    f.window->selectPane(PreferencesTab::display);
    // Reselecting the pane rebuilds it from the stored account with the default, empty pane state.
    f.window->selectPane(PreferencesTab::account);
    QCOMPARE(f.detail().accountState(), AccountPaneState{});
}

void SettingsPanesTest::aSignInThatWorksSwitchesTheAccount() {
    SettingsFixture f;
    f.open(PreferencesTab::account);
    f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("usernameField"))
        ->setText(QStringLiteral("demo"));
    auto* password = f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("passwordField"));
    password->setText(QStringLiteral("demo"));
    // Return in the password field submits like the button.
    QTest::keyClick(password, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!f.detail().accountState().busy, 15000);
    QCOMPARE(f.controller->account(), std::optional(QStringLiteral("demo")));
    QVERIFY(!f.detail().accountState().draft);
    QVERIFY(f.control<QLabel>(PreferencesTab::account, QStringLiteral("signedInAccount")));
    QCOMPARE(
        f.control<QPushButton>(PreferencesTab::account, QStringLiteral("signInButton"))->text(),
        QStringLiteral("Update"));
    // The label is looked up afresh on each poll, with a null guard, because the pane may be
    // rebuilt while the status changes.
    QTRY_COMPARE_WITH_TIMEOUT(
        f.control<QLabel>(PreferencesTab::account, QStringLiteral("accountStatus"))
            ? f.control<QLabel>(PreferencesTab::account, QStringLiteral("accountStatus"))->text()
            : QString(),
        QStringLiteral("Connected."), 15000);

    QTest::mouseClick(
        f.control<QPushButton>(PreferencesTab::account, QStringLiteral("signOutButton")),
        Qt::LeftButton);
    // Signing out clears the account and the pane goes back to offering Sign In.
    QCOMPARE(f.controller->account(), std::nullopt);
    QCOMPARE(
        f.control<QPushButton>(PreferencesTab::account, QStringLiteral("signInButton"))->text(),
        QStringLiteral("Sign In"));
}

void SettingsPanesTest::switchingPanesDuringASignInKeepsItsDraft() {
    // The delay keeps the sign-in running while the test switches panes away and back.
    _sim->queueFault(ShareSimulator::Fault::delay(400));
    SettingsFixture f;
    SettingsWindow& window = f.open(PreferencesTab::account);
    f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("usernameField"))
        ->setText(QStringLiteral("demo"));
    f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("passwordField"))
        ->setText(QStringLiteral("demo"));
    QTest::mouseClick(
        f.control<QPushButton>(PreferencesTab::account, QStringLiteral("signInButton")),
        Qt::LeftButton);
    window.selectPane(PreferencesTab::display);
    window.selectPane(PreferencesTab::account);
    QVERIFY(f.detail().accountState().busy);
    QCOMPARE(f.control<QLineEdit>(PreferencesTab::account, QStringLiteral("usernameField"))->text(),
             QStringLiteral("demo"));
    QCOMPARE(f.control<QLabel>(PreferencesTab::account, QStringLiteral("accountStatus"))->text(),
             QStringLiteral("Signing in\u2026"));
    // A second submission while one runs changes nothing.
    f.detail().submitSignIn(QStringLiteral("other"), QStringLiteral("x"), 2);
    QCOMPARE(f.detail().accountState().draft->account, QStringLiteral("demo"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.detail().accountState().busy, 15000);
    QCOMPARE(f.controller->account(), std::optional(QStringLiteral("demo")));
    QCOMPARE(f.controller->region(), std::optional(DexcomRegion::us));
}

// The General pane runs a timer whose ticks compare the real login item state with the built pane
// and rebuild it only when they differ.
void SettingsPanesTest::launchAtLoginFollowsTheRealStateEverySecond() {
    SettingsFixture f;
    f.open(PreferencesTab::general);
    QVERIFY(f.detail().isLiveTimerRunning());
    auto* toggle =
        f.control<ContrastToggle>(PreferencesTab::general, QStringLiteral("launchAtLoginToggle"));
    QVERIFY(!toggle->isOn());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(f.loginItem.snapshot().enabled, true);
    QCOMPARE(f.loginItem.changeRequests, 1);

    // Turned off elsewhere (another settings tool): the next tick shows it.
    f.loginItem.setSnapshot({false, false});
    // The pane's address before the tick tells a rebuild apart from a kept pane.
    QWidget* before = f.detail().pane(PreferencesTab::general);
    f.detail().liveTick();
    QVERIFY(f.detail().pane(PreferencesTab::general) != before);
    QVERIFY(
        !f.control<ContrastToggle>(PreferencesTab::general, QStringLiteral("launchAtLoginToggle"))
             ->isOn());
    // Nothing changed: the pane stays.
    before = f.detail().pane(PreferencesTab::general);
    f.detail().liveTick();
    QCOMPARE(f.detail().pane(PreferencesTab::general), before);

    // A refused change leaves the real state and says why.
    f.loginItem.failNextWith = QStringLiteral("The autostart folder is read-only.");
    // After a rebuild the old toggle belongs to a replaced pane, so the control is looked up again
    // before every use.
    QTest::mouseClick(
        f.control<ContrastToggle>(PreferencesTab::general, QStringLiteral("launchAtLoginToggle")),
        Qt::LeftButton);
    QVERIFY(
        !f.control<ContrastToggle>(PreferencesTab::general, QStringLiteral("launchAtLoginToggle"))
             ->isOn());
    QCOMPARE(f.control<QLabel>(PreferencesTab::general, QStringLiteral("loginItemFailure"))->text(),
             QStringLiteral("The autostart folder is read-only."));

    // Away from General and Alerts the timer stops at its next tick.
    f.window->selectPane(PreferencesTab::about);
    // The timer is stopped by a tick, not by selecting the pane, so one tick is needed after
    // switching to About.
    f.detail().liveTick();
    QVERIFY(!f.detail().isLiveTimerRunning());
}

// Selecting the shown pane reinstalls the same widget; selecting it after another pane keeps
// Display as built but rebuilds Account; only Alerts and General run the live timer.
void SettingsPanesTest::panesAreRebuiltOrKeptAndReselectingReinstalls() {
    SettingsFixture f;
    SettingsWindow& window = f.open(PreferencesTab::display);
    QCOMPARE(window.windowTitle(), QStringLiteral("Dorvelle Settings"));
    QCOMPARE(window.minimumSizeHint().width(), 814);
    QCOMPARE(window.sidebar()->width(), 214);
    // The Display pane fits the window: no scrolling.
    QCOMPARE(f.detail().verticalScrollBar()->maximum(), 0);
    // paneInstalled is counted from here, so the one emission is the reselection of Display.
    QSignalSpy installed(&f.detail(), &SettingsDetail::paneInstalled);
    QWidget* display = f.detail().pane(PreferencesTab::display);
    window.selectPane(PreferencesTab::display);
    QCOMPARE(installed.size(), 1);
    QCOMPARE(f.detail().pane(PreferencesTab::display), display);

    window.selectPane(PreferencesTab::account);
    QWidget* account = f.detail().pane(PreferencesTab::account);
    window.selectPane(PreferencesTab::display);
    QCOMPARE(f.detail().pane(PreferencesTab::display), display);
    QVERIFY(!f.detail().isLiveTimerRunning());
    window.selectPane(PreferencesTab::account);
    // Account is rebuilt on return, giving a new pane widget.
    QVERIFY(f.detail().pane(PreferencesTab::account) != account);
    QCOMPARE(window.sidebar()->selectedPane(), PreferencesTab::account);
    window.selectPane(PreferencesTab::alerts);
    QVERIFY(f.detail().isLiveTimerRunning());
    QVERIFY(f.detail().builtNotificationStep().has_value());
}

// The first window is destroyed at the end of the block so the second fixture, keeping the file,
// reads the frame written when it closed.
void SettingsPanesTest::closingHidesTheWindowAndKeepsItsFrame() {
    {
        SettingsFixture f;
        f.prefs->set(SettingsWindow::frameKey, PreferenceValue{QStringLiteral("10,20,500,300")});
        SettingsWindow& window = f.open(PreferencesTab::about);
        // A saved frame narrower than the minimum is widened to it.
        QVERIFY(window.width() >= SettingsWindow::minimumContentSize.width());
        QVERIFY(window.height() >= SettingsWindow::minimumContentSize.height());
        window.resize(900, 600);
        // Closing only hides; the frame is saved at that point, with the 900 × 600 size.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        const auto frame =
            windowFrameFromText(f.prefs->string(SettingsWindow::frameKey).value_or(QString()));
        QVERIFY(frame);
        QCOMPARE(frame->size(), QSize(900, 600));
        // Shown again, the same window with the same panes.
        window.show();
        QVERIFY(window.detail()->pane(PreferencesTab::about));
    }
    // The offscreen screen is 800 points wide, narrower than the window may be: the kept frame
    // comes back as wide as the screen allows but never below the minimum width.
    SettingsFixture again(true);
    SettingsWindow& reopened = again.open(PreferencesTab::about);
    QCOMPARE(reopened.screen()->availableGeometry().width(), 800);
    // 900 points do not fit the 800 wide screen, but the width stays at the 814 minimum; the saved
    // height of 600 is kept.
    QCOMPARE(reopened.size(), QSize(814, 600));
}

// One click on the toggle recolours every sidebar tile, not only the ones on screen.
void SettingsPanesTest::theAccentIconSwitchRecoloursEverySidebarTileAtOnce() {
    SettingsFixture f;
    SettingsWindow& window = f.open(PreferencesTab::appearance);
    const QColor accent = systemAccentColor(window.palette());
    QTest::mouseClick(
        f.control<ContrastToggle>(PreferencesTab::appearance, QStringLiteral("iconAccentToggle")),
        Qt::LeftButton);
    for (const PreferencesTab tab : allPreferencesTabs) {
        const QColor tile = window.sidebar()->tile(tab)->fillColor();
        // The sidebar tiles are the accent blended 15% toward grey.
        QVERIFY2(std::abs(tile.redF() - (accent.redF() * 0.85f + 0.06f)) < 0.01f,
                 qPrintable(rawValue(tab)));
        QVERIFY2(std::abs(tile.blueF() - (accent.blueF() * 0.85f + 0.06f)) < 0.01f,
                 qPrintable(rawValue(tab)));
    }
    QCOMPARE(SettingsFixture::fileContents().value(QLatin1String("settings.sidebarIconsUseAccent")),
             true);
    // With the accent off, tiles go back to their own colours, which differ between About and
    // More.
    SidebarIconStyle::instance().set(*f.prefs, false);
    QVERIFY(window.sidebar()->tile(PreferencesTab::about)->fillColor() !=
            window.sidebar()->tile(PreferencesTab::more)->fillColor());
}

// The Alerts pane records the notification step it was built for; a live tick rebuilds the pane
// only when the current step differs.
void SettingsPanesTest::theAlertsPaneIsRebuiltWhenThePermissionStepChanges() {
    SettingsFixture f;
    f.open(PreferencesTab::alerts);
    QCOMPARE(f.detail().builtNotificationStep(), PermissionGuidance::NotificationStep::none);
    QWidget* before = f.detail().pane(PreferencesTab::alerts);
    // Nothing changed: a tick keeps the pane.
    f.detail().liveTick();
    QCoreApplication::processEvents();
    QCOMPARE(f.detail().pane(PreferencesTab::alerts), before);
    // Alerts switched on elsewhere (the dropdown, the command line): no notification service
    // has been asked yet, so the step moves on and the next tick shows it.
    AlertConfig config = f.controller->alertConfig();
    config.enabled = true;
    f.controller->setAlertConfig(config);
    f.detail().liveTick();
    // The rebuild is polled for, since it may not have happened when liveTick returns.
    QTRY_VERIFY(f.detail().pane(PreferencesTab::alerts) != before);
    QVERIFY(f.detail().builtNotificationStep() != PermissionGuidance::NotificationStep::none);
}

// The presenter is one shared instance, so its first check needs that no controller has been given
// to it earlier in this run.
void SettingsPanesTest::thePresenterMakesOneWindowAndShowsItAgain() {
    auto& presenter = SettingsWindowPresenter::shared();
    QVERIFY(!presenter.showSettings(PreferencesTab::about));
    QVERIFY(!presenter.window());

    SettingsFixture f;
    presenter.setController(&f.makeController());
    SettingsServices services;
    services.loginItem = &f.loginItem;
    presenter.setServices(services);
    QVERIFY(presenter.showSettings(PreferencesTab::display, false));
    SettingsWindow* window = presenter.window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->detail()->shownTab(), PreferencesTab::display);
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    // Showing again reuses the hidden window and switches it to the requested tab.
    QVERIFY(presenter.showSettings(PreferencesTab::general));
    QCOMPARE(presenter.window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->detail()->shownTab(), PreferencesTab::general);

    // The window edits that controller only: it goes when the controller goes.
    f.controller.reset();
    QTRY_VERIFY(!presenter.window());
}

// A QApplication is needed for the settings windows and screens.
QTEST_MAIN(SettingsPanesTest)
#include "SettingsPanesTest.moc"
