/*
 * Exposes the glucose controller on the session bus. Scriptable slots let other programs refresh,
 * snooze, end a snooze, open the settings or the dropdown, and read the current value. The
 * ReadoutChanged signal carries the title, tooltip and class whenever one of them changes. A call
 * that cannot be carried out answers with a named error, but only when it came over the bus.
 * Controller signals only schedule a queued update, so a burst of changes leads to one comparison
 * and at most one emission.
 */
#include "BusControl.h"

#include "CurrentGlucoseAnswer.h"
#include "GlucoseController.h"
#include "ReadoutClass.h"

#include <QCoroTask>
#include <QDBusMessage>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace dorvelle {

namespace {

// Error names sit under this interface, e.g. errorName("SignedOut") gives interfaceName followed
// by ".Error.SignedOut".
QString errorName(const char* name) {
    return BusControl::interfaceName + QStringLiteral(".Error.") + QLatin1String(name);
}

// Sends the answer to a call whose reply was held back while the refresh ran.
QCoro::Task<void> answerAfterRefresh(QPointer<GlucoseController> controller,
                                     QDBusConnection connection, QDBusMessage call) {
    QCoro::Task<RefreshOutcome> refreshing = controller->refresh();
    co_await std::move(refreshing);
    // The controller is held through a QPointer and may be gone once the refresh finishes; in that
    // case the call is left without an answer.
    if (!controller) {
        co_return;
    }
    const GlucoseDisplayState& state = controller->state();
    // The reply follows the state after the refresh: an error state with a failure returns its
    // user message, a signed-out state returns SignedOut, and anything else returns an empty
    // success reply.
    if (state.kind() == GlucoseDisplayState::Kind::error && state.failure()) {
        connection.send(call.createErrorReply(errorName("Failed"), state.failure()->userMessage()));
    } else if (state.kind() == GlucoseDisplayState::Kind::signedOut) {
        // Signed out while the refresh ran.
        connection.send(call.createErrorReply(
            errorName("SignedOut"), QStringLiteral("Dorvelle is not signed in to an account.")));
    } else {
        connection.send(call.createReply());
    }
}

} // namespace

BusControl::BusControl(GlucoseController& controller, Actions actions, QObject* parent)
    : QObject(parent)
    , _controller(controller)
    , _actions(std::move(actions))
    , _connection(QString()) {
    // Everything the title, the tooltip or the class is made from.
    for (const auto signal :
         {&GlucoseController::stateChanged, &GlucoseController::unitChanged,
          &GlucoseController::historyChanged, &GlucoseController::showDeltaChanged,
          &GlucoseController::showTrendArrowChanged, &GlucoseController::lowThresholdMgdlChanged,
          &GlucoseController::highThresholdMgdlChanged, &GlucoseController::alertStateChanged}) {
        connect(&controller, signal, this, &BusControl::scheduleUpdate);
    }
    // Ages move on between changes: look again after every refresh.
    connect(&controller, &GlucoseController::refreshFinished, this, &BusControl::scheduleUpdate);
    // Fills the cached text, tooltip and class at once, so the first change is compared with real
    // values rather than empty strings.
    updateReadout();
}

BusControl::~BusControl() {
    // _connection starts from an empty name and is not connected, so an object that was never
    // given a connection skips this step.
    if (_connection.isConnected()) {
        _connection.unregisterObject(objectPath);
    }
}

bool BusControl::registerOn(const QDBusConnection& connection) {
    _connection = connection;
    if (!_connection.isConnected()) {
        _error = QStringLiteral("not connected to a session bus");
        return false;
    }
    // Only the slots and signals marked scriptable are exported.
    if (!_connection.registerObject(objectPath, this,
                                    QDBusConnection::ExportScriptableSlots |
                                        QDBusConnection::ExportScriptableSignals)) {
        _error = _connection.lastError().message();
        // When the bus gives no reason, the message falls back to saying the path is taken.
        if (_error.isEmpty()) {
            _error = QStringLiteral("the path %1 is taken").arg(objectPath);
        }
        return false;
    }
    return true;
}

void BusControl::replyError(const QString& name, const QString& message) {
    // Calls made from inside the program get no error; they just return.
    if (calledFromDBus()) {
        sendErrorReply(name, message);
    }
}

void BusControl::Refresh() {
    // Checked before the bus branch, so a signed-out bus caller gets its error at once rather than
    // a delayed reply.
    if (!_controller.hasClient()) {
        replyError(errorName("SignedOut"),
                   QStringLiteral("Dorvelle is not signed in to an account."));
        return;
    }
    // A local call starts the refresh and does not wait for it.
    if (!calledFromDBus()) {
        _controller.refresh();
        return;
    }
    // The caller learns whether the refresh worked, so the answer waits for it.
    setDelayedReply(true);
    // The connection and the call message are passed by value into the coroutine, which sends the
    // reply itself after the refresh; this slot returns at once.
    answerAfterRefresh(&_controller, connection(), message());
}

void BusControl::Snooze(int minutes) {
    // Both bounds are inclusive.
    if (minutes < shortestSnoozeMinutes || minutes > longestSnoozeMinutes) {
        replyError(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                   QStringLiteral("Snooze minutes must be a whole number from %1 to %2.")
                       .arg(shortestSnoozeMinutes)
                       .arg(longestSnoozeMinutes));
        return;
    }
    // A snooze with alerts off is refused, not recorded.
    if (!_controller.alertConfig().enabled) {
        replyError(errorName("AlertsOff"),
                   QStringLiteral("Alerts are off, so there is nothing to snooze."));
        return;
    }
    _controller.snooze(minutes);
}

void BusControl::EndSnooze() {
    // An absent activeSnoozeUntil counts as not snoozed.
    if (!_controller.activeSnoozeUntil()) {
        replyError(errorName("NotSnoozed"), QStringLiteral("Alerts are not snoozed."));
        return;
    }
    _controller.endSnooze();
}

void BusControl::ShowSettings() {
    // An empty callback means this feature is not offered, so a bus caller gets NotSupported
    // instead.
    if (!_actions.showSettings) {
        replyError(errorName("NotSupported"),
                   QStringLiteral("This copy of Dorvelle has no settings window."));
        return;
    }
    _actions.showSettings();
}

void BusControl::ToggleDropdown() {
    if (!_actions.toggleDropdown) {
        replyError(errorName("NotSupported"),
                   QStringLiteral("This copy of Dorvelle has no dropdown."));
        return;
    }
    _actions.toggleDropdown();
}

QString BusControl::CurrentGlucose() {
    // Reads the answer from the controller's defaults at the controller's current time and returns
    // only its dialog text.
    return CurrentGlucoseAnswer::read(_controller.defaults(), _controller.now()).dialog;
}

void BusControl::scheduleUpdate() {
    // A refresh changes the history and then the state: send once, after both.
    if (_updateScheduled) {
        return;
    }
    // The flag is set before the queued call and cleared only by updateReadout, so signals
    // arriving in between queue no further calls.
    _updateScheduled = true;
    QMetaObject::invokeMethod(this, &BusControl::updateReadout, Qt::QueuedConnection);
}

void BusControl::updateReadout() {
    // Cleared first, so a change signalled after this point schedules another pass.
    _updateScheduled = false;
    const Instant now = _controller.now();
    QString text = _controller.menuBarTitle(now);
    QString toolTip = _controller.statusToolTip(now);
    QString cls = dorvelle::readoutClass(_controller);
    // Nothing is emitted when all three strings are unchanged, for example after a refresh whose
    // reading and ages print the same as before.
    if (text == _text && toolTip == _toolTip && cls == _class) {
        return;
    }
    _text = std::move(text);
    _toolTip = std::move(toolTip);
    _class = std::move(cls);
    Q_EMIT ReadoutChanged(_text, _toolTip, _class);
}

} // namespace dorvelle
