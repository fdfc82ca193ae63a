#pragma once

// What the controller-based commands share: the profile they run against, building the
// controller with the real clock, sleeper, wake source and Share client, the headless output
// and a clean exit on SIGINT/SIGTERM.

#include "CredentialsStore.h"
#include "GlucoseController.h"
#include "PreferencesStore.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace dorvelle::app {

// Where settings and the password live.
struct Profile {
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<Keychain> keychain;
    // Refers to the two above: keep the profile alive as long as the controller.
    std::shared_ptr<CredentialsStore> credentials;

    // $XDG_CONFIG_HOME/dorvelle and the Secret Service.
    static Profile user();
    // In memory only: nothing outlives the process.
    static Profile throwAway();
};

// Whether the controller refreshes when the computer wakes. Only long-running commands need it;
// the one-shot ones stay off the system bus.
enum class WakeNotices { listen, ignore };

// Whether the controller's alerts reach the desktop's notification service. The commands that
// watch the account do; one-shot commands neither post nor touch the alert memory.
enum class AlertDelivery { desktop, none };

// A controller on the real clock and the system time zone; the Share URL follows
// DORVELLE_SHARE_URL.
std::unique_ptr<GlucoseController> makeController(const Profile& profile, WakeNotices wake,
                                                  QObject* parent = nullptr,
                                                  AlertDelivery alerts = AlertDelivery::desktop);

// Says on stderr when alerts are on but cannot be shown (no notification service, or
// notifications turned off), and again once they can.
class AlertDeliveryNotice : public QObject {
    Q_OBJECT
public:
    explicit AlertDeliveryNotice(GlucoseController& controller, QObject* parent = nullptr);

    // The problem to report for the controller's current alert state; empty when there is none.
    static QString problem(const GlucoseController& controller);

private:
    void update();

    GlucoseController& _controller;
    QString _reported;
};

enum class HeadlessFormat { plain, json };

// Takes "--format plain|json" (or "--format=…") out of args; false when its value is missing or
// unknown. Leaves format alone when the option is not given.
bool takeFormatOption(QStringList& args, HeadlessFormat& format);

// One line per change of what the tray would show: the title (plain) or an object with the
// title, the tooltip and a class for styling (json). Prints the first line at once.
class HeadlessPrinter : public QObject {
    Q_OBJECT
public:
    HeadlessPrinter(GlucoseController& controller, HeadlessFormat format,
                    QObject* parent = nullptr);

    // The line for the controller's current state at its clock's now.
    static QString line(const GlucoseController& controller, HeadlessFormat format);
    // "low", "in-range", "high", or "signed-out", "loading", "error".
    static QString stateClass(const GlucoseController& controller);

private:
    void scheduleUpdate();
    void update();

    GlucoseController& _controller;
    HeadlessFormat _format;
    QString _last;
    bool _updateScheduled = false;
};

// Quits the running QCoreApplication with exit code 0 on SIGINT or SIGTERM.
void quitOnTerminationSignals();

// Ends a command that ran a controller: flushes the output and leaves at once. A poll started
// just before the end may still have a transfer on Qt's network thread, and tearing Qt down
// under that thread is what must not happen; everything worth keeping (settings, keyring) was
// written when it changed.
[[noreturn]] void exitProcess(int code);

} // namespace dorvelle::app
