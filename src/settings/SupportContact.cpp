/*
 * Builds the support and bug-report e-mails and the diagnostics block they carry. gather reads the
 * controller's state, alert and notification settings, the build details and the system name into
 * a Diagnostics value. diagnosticsBlock turns that value into six text lines, and bugReport and
 * supportRequest put their own prompts in front of that block. mailtoUrl then packs the subject
 * and body into a percent-encoded mailto URL. copiedReport gives the same message as plain text,
 * and the fallback texts word the alert shown when no mail program opened.
 */
#include "SupportContact.h"

#include "BuildInfo.h"
#include "GlucoseController.h"

#include <QSysInfo>

namespace dorvelle::SupportContact {

namespace {

// Text that is empty or only whitespace becomes "?" (so "  " gives "?"); any other text is
// returned as given, untrimmed.
QString orQuestionMark(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("?") : text;
}

// The query characters that may stay as they are, less & + = ? # (which would end or split
// the subject and body) — everything else is percent-encoded.
QString encodedQueryValue(const QString& text) {
    // toPercentEncoding also leaves letters, digits and - . _ ~ as they are, so "a&b c" becomes
    // "a%26b%20c" and "1+1" becomes "1%2B1".
    static const QByteArray keep = QByteArrayLiteral("!$'()*,;:@/");
    // Percent-encoded output is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

} // namespace

// One short phrase per error kind, used inside connectionSummary's "error (…)".
QString errorKindText(DexcomError::Kind kind) {
    switch (kind) {
    case DexcomError::Kind::server:
        return QStringLiteral("Dexcom server error");
    case DexcomError::Kind::network:
        return QStringLiteral("network error");
    case DexcomError::Kind::decoding:
        return QStringLiteral("unexpected response");
    case DexcomError::Kind::invalidCredentials:
        return QStringLiteral("sign-in rejected");
    case DexcomError::Kind::accountNotFound:
        return QStringLiteral("account not found");
    case DexcomError::Kind::silentAuthFailure:
        return QStringLiteral("sign-in failed");
    case DexcomError::Kind::sessionExpired:
        return QStringLiteral("session expired");
    case DexcomError::Kind::rateLimited:
        return QStringLiteral("too many attempts");
    case DexcomError::Kind::notAuthenticated:
        return QStringLiteral("not signed in");
    }
    // Reached only for a value that is none of the listed enumerators.
    return QStringLiteral("error");
}

// An error state without a failure attached reads "error (?)"; with a rateLimited failure it reads
// "error (too many attempts)".
QString connectionSummary(const GlucoseDisplayState& state) {
    switch (state.kind()) {
    case GlucoseDisplayState::Kind::loaded:
        return QStringLiteral("connected");
    case GlucoseDisplayState::Kind::signedOut:
        return QStringLiteral("not signed in");
    case GlucoseDisplayState::Kind::loading:
        return QStringLiteral("connecting");
    case GlucoseDisplayState::Kind::error:
        return QStringLiteral("error (") +
               (state.failure() ? errorKindText(state.failure()->kind) : QStringLiteral("?")) +
               QLatin1Char(')');
    }
    // Empty only for a state kind that is not one of the four listed.
    return {};
}

QString notificationWording(NotificationPermission permission) {
    switch (permission) {
    case NotificationPermission::allowed:
        return QStringLiteral("allowed");
    case NotificationPermission::denied:
        return QStringLiteral("not allowed");
    case NotificationPermission::notAsked:
        return QStringLiteral("not asked yet");
    }
    return {};
}

// A blank version or revision shows as "?". The edition keeps its default. buildCpuArchitecture is
// the architecture this binary was built for, not necessarily the machine's.
Diagnostics gather(const GlucoseController& controller) {
    Diagnostics d;
    d.appVersion = orQuestionMark(BuildInfo::version());
    d.build = orQuestionMark(BuildInfo::revision());
    d.osVersion = QSysInfo::prettyProductName();
    d.architecture = QSysInfo::buildCpuArchitecture();
    d.dexcomConnection = connectionSummary(controller.state());
    d.alertsEnabled = controller.alertConfig().enabled;
    // A permission the controller does not know yet is reported as not asked.
    d.notifications =
        controller.notificationPermission().value_or(NotificationPermission::notAsked);
    return d;
}

QString diagnosticsBlock(const Diagnostics& d) {
    return QStringList{
        QStringLiteral("--- Diagnostics (please keep this) ---"),
        QStringLiteral("Dorvelle ") + d.appVersion + QStringLiteral(" (build ") + d.build +
            QStringLiteral(", ") + d.edition + QLatin1Char(')'),
        d.osVersion + QStringLiteral(" (") + d.architecture + QLatin1Char(')'),
        QStringLiteral("Dexcom connection: ") + d.dexcomConnection,
        QStringLiteral("Glucose alerts: ") +
            (d.alertsEnabled ? QStringLiteral("on") : QStringLiteral("off")),
        QStringLiteral("Notifications: ") + notificationWording(d.notifications),
    }
        .join(QLatin1Char('\n'));
}

// Subject like "… bug report (v1.2)". Each prompt is followed by two empty lines for the user to
// type into, then the diagnostics block.
EmailContent bugReport(const Diagnostics& d) {
    return {QStringLiteral("Dorvelle bug report (v") + d.appVersion + QLatin1Char(')'),
            QStringLiteral("What happened, and what did you expect instead?\n\n\n"
                           "Steps to reproduce (if you know them):\n\n\n") +
                diagnosticsBlock(d)};
}

EmailContent supportRequest(const Diagnostics& d) {
    return {QStringLiteral("Dorvelle support (v") + d.appVersion + QLatin1Char(')'),
            QStringLiteral("How can we help?\n\n\n") + diagnosticsBlock(d)};
}

// An empty address, or one without '@', gives no URL. The address itself is encoded too, but '@'
// is in the kept set and stays literal.
std::optional<QUrl> mailtoUrl(const QString& address, const EmailContent& content) {
    if (address.isEmpty() || !address.contains(QLatin1Char('@'))) {
        return std::nullopt;
    }
    const QString text = QStringLiteral("mailto:") + encodedQueryValue(address) +
                         QStringLiteral("?subject=") + encodedQueryValue(content.subject) +
                         QStringLiteral("&body=") + encodedQueryValue(content.body);
    // StrictMode makes QUrl reject the text instead of correcting it, so a URL that does not parse
    // as written gives nothing.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// Nothing is encoded here: it is the readable form, e.g. "To: x@y\nSubject: …\n\n" followed by the
// body.
QString copiedReport(const QString& address, const EmailContent& content) {
    return QStringLiteral("To: ") + address + QStringLiteral("\nSubject: ") + content.subject +
           QStringLiteral("\n\n") + content.body;
}

QString mailFallbackTitle() {
    return QStringLiteral("Couldn\u2019t open your email app");
}

// Only the wording. Putting the address on the clipboard is left to the caller.
QString mailFallbackText(const QString& address) {
    return QStringLiteral("Please email us at ") + address +
           QStringLiteral(" - the address has been copied to your clipboard.");
}

} // namespace dorvelle::SupportContact
