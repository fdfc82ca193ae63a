#pragma once

#include "DexcomError.h"
#include "GlucoseDisplayState.h"
#include "PermissionGuidance.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace dorvelle {

class GlucoseController;

// Support e-mails and the diagnostics block they carry. The block never holds a reading, the
// password or the account name.
namespace SupportContact {

inline const QString supportAddress = QStringLiteral("support@dorvelle.app");

struct Diagnostics {
    QString appVersion;
    QString build;
    // How this copy was distributed.
    QString edition = QStringLiteral("Direct");
    // The system's name and version as it calls itself ("Debian GNU/Linux 12 (bookworm)").
    QString osVersion;
    QString architecture;
    QString dexcomConnection;
    bool alertsEnabled = false;
    NotificationPermission notifications = NotificationPermission::notAsked;

    bool operator==(const Diagnostics&) const = default;
};

struct EmailContent {
    QString subject;
    QString body;
    bool operator==(const EmailContent&) const = default;
};

// "connected", "not signed in", "connecting" or "error (" + what went wrong + ")".
QString connectionSummary(const GlucoseDisplayState& state);
QString errorKindText(DexcomError::Kind kind);
QString notificationWording(NotificationPermission permission);

// The controller's current state, this build and this system.
Diagnostics gather(const GlucoseController& controller);

// Six lines, no line feed after the last.
QString diagnosticsBlock(const Diagnostics& diagnostics);
EmailContent bugReport(const Diagnostics& diagnostics);
EmailContent supportRequest(const Diagnostics& diagnostics);

// "mailto:" + address + "?subject=…&body=…", subject and body percent-encoded so that
// & + = ? # in them arrive as text. Absent when no valid address results.
std::optional<QUrl> mailtoUrl(const QString& address, const EmailContent& content);

// What "Copy Report" puts on the clipboard: a message ready to paste into any mail program.
QString copiedReport(const QString& address, const EmailContent& content);

// The alert shown when no mail program took the address.
QString mailFallbackTitle();
QString mailFallbackText(const QString& address);

} // namespace SupportContact

} // namespace dorvelle
