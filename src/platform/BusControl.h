#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>

namespace dorvelle {

class GlucoseController;

// The running app's remote control on the session bus: object /com/ombrix/dorvelle, interface
// com.ombrix.dorvelle, served under the name com.ombrix.dorvelle (owned by the single-instance
// check, not here). Status bars and the `dorvelle refresh|snooze|settings` commands use it.
//
// Methods answer with an error (and change nothing) when they cannot do what they were asked:
//   Refresh()           replies once the refresh has finished; Error.SignedOut, Error.Failed
//   Snooze(i minutes)   1 to 1440; org.freedesktop.DBus.Error.InvalidArgs, Error.AlertsOff
//   EndSnooze()         Error.NotSnoozed when no snooze is running
//   ShowSettings(), ToggleDropdown()
//   CurrentGlucose() → s   the spoken sentence of `dorvelle current-glucose`
// Signal ReadoutChanged(s text, s tooltip, s class), sent when any of the three changes; the
// class is the one of `dorvelle --headless --format json`.
class BusControl : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.ombrix.dorvelle")
public:
    static inline const QString serviceName = QStringLiteral("com.ombrix.dorvelle");
    static inline const QString objectPath = QStringLiteral("/com/ombrix/dorvelle");
    static inline const QString interfaceName = QStringLiteral("com.ombrix.dorvelle");
    static constexpr int shortestSnoozeMinutes = 1;
    static constexpr int longestSnoozeMinutes = 1440;

    // What the window side of the app does for the control.
    struct Actions {
        std::function<void()> showSettings;
        std::function<void()> toggleDropdown;
    };

    BusControl(GlucoseController& controller, Actions actions, QObject* parent = nullptr);
    ~BusControl() override;

    // Exports the object on connection; false (with the reason in error()) when that fails.
    bool registerOn(const QDBusConnection& connection);
    QString error() const { return _error; }

    // The current readout triple, as ReadoutChanged sends it.
    QString text() const { return _text; }
    QString toolTip() const { return _toolTip; }
    QString readoutClass() const { return _class; }

public Q_SLOTS:
    Q_SCRIPTABLE void Refresh();
    Q_SCRIPTABLE void Snooze(int minutes);
    Q_SCRIPTABLE void EndSnooze();
    Q_SCRIPTABLE void ShowSettings();
    Q_SCRIPTABLE void ToggleDropdown();
    Q_SCRIPTABLE QString CurrentGlucose();

Q_SIGNALS:
    Q_SCRIPTABLE void ReadoutChanged(const QString& text, const QString& tooltip,
                                     const QString& readoutClass);

private:
    void scheduleUpdate();
    void updateReadout();
    void replyError(const QString& name, const QString& message);

    GlucoseController& _controller;
    Actions _actions;
    QDBusConnection _connection;
    QString _error;
    QString _text;
    QString _toolTip;
    QString _class;
    bool _updateScheduled = false;
};

} // namespace dorvelle
