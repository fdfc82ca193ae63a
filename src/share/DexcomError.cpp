/*
 * Builds DexcomError values through one static factory per kind and turns an error into the
 * one-line text the user reads. Every factory starts from ofKind, so fields that a kind does not
 * use stay empty. Text that came from the service or the HTTP stack is cleaned by
 * displayableServiceText before it is shown, while decoding details stay out of the message.
 * kindName gives the case name for diagnostics.
 */
#include "DexcomError.h"

#include <algorithm>
#include <utility>

namespace dorvelle {

namespace {

// Starting from a default-constructed value leaves every unused payload field empty, so the
// defaulted operator== finds two invalidCredentials() errors equal.
DexcomError ofKind(DexcomError::Kind kind) {
    DexcomError e;
    e.kind = kind;
    return e;
}

} // namespace

DexcomError DexcomError::server(QString code, QString message) {
    DexcomError e = ofKind(Kind::server);
    e.code = std::move(code);
    e.message = std::move(message);
    return e;
}

DexcomError DexcomError::network(QString detail) {
    DexcomError e = ofKind(Kind::network);
    e.detail = std::move(detail);
    return e;
}

DexcomError DexcomError::decoding(QString detail) {
    DexcomError e = ofKind(Kind::decoding);
    e.detail = std::move(detail);
    return e;
}

DexcomError DexcomError::invalidCredentials() {
    return ofKind(Kind::invalidCredentials);
}
DexcomError DexcomError::accountNotFound() {
    return ofKind(Kind::accountNotFound);
}
DexcomError DexcomError::silentAuthFailure() {
    return ofKind(Kind::silentAuthFailure);
}
DexcomError DexcomError::sessionExpired() {
    return ofKind(Kind::sessionExpired);
}
DexcomError DexcomError::rateLimited() {
    return ofKind(Kind::rateLimited);
}
DexcomError DexcomError::notAuthenticated() {
    return ofKind(Kind::notAuthenticated);
}

QString displayableServiceText(QStringView text) {
    constexpr qsizetype maxCharacters = 300;
    QString shown;
    // Room for 300 units plus the ellipsis; surrogate pairs can still grow the string past this.
    shown.reserve(std::min(text.size(), maxCharacters + 1));
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Checked before the next character is taken, so the ellipsis appears only when text
        // remains: 300 characters come back unchanged, while 301 give the first 300 plus "…".
        if (characters == maxCharacters) {
            shown += u'\u2026';
            break;
        }
        // A surrogate pair counts as one character, so 300 emoji keep all 600 UTF-16 units.
        ++characters;
        const QChar c = text[i];
        // Only a well-formed pair is copied whole; a lone surrogate falls through and becomes
        // U+FFFD below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            shown += c;
            shown += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        const bool lineOrTab = u == u'\t' || u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' ||
                               u == 0x85 || u == 0x2028 || u == 0x2029;
        // U+0085 lies in the C1 range, but lineOrTab is tested first on the next line, so it
        // becomes a space rather than U+FFFD.
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f) || c.isSurrogate();
        shown += lineOrTab ? QChar(u' ') : control ? QChar(QChar::ReplacementCharacter) : c;
    }
    return shown;
}

QString DexcomError::userMessage() const {
    switch (kind) {
    case Kind::server:
        // The message is the service's own text: it could carry anything.
        return message.isEmpty() ? QStringLiteral("Dexcom server error.")
                                 : displayableServiceText(message);
    case Kind::network:
        // An empty detail still yields the prefix alone, "Network error: ".
        return QStringLiteral("Network error: ") + displayableServiceText(detail);
    case Kind::decoding:
        // The detail is for diagnostics; the user only needs to know the answer was unusable.
        return QStringLiteral("Unexpected response from Dexcom.");
    case Kind::invalidCredentials:
        return QStringLiteral("Incorrect username or password.");
    case Kind::accountNotFound:
        return QStringLiteral("No Dexcom account found for that username.");
    case Kind::silentAuthFailure:
        return QStringLiteral("Couldn't sign in to Dexcom right now.  Double-check your username "
                              "and password, or try again in a moment.");
    case Kind::sessionExpired:
        return QStringLiteral("Session expired.  Please try again.");
    case Kind::rateLimited:
        return QStringLiteral("Too many attempts.  Please wait a few minutes.");
    case Kind::notAuthenticated:
        return QStringLiteral("Not signed in.");
    }
    // Reached only by a Kind value outside the enumerators, for example one made by a cast.
    return QStringLiteral("Dexcom server error.");
}

QString kindName(DexcomError::Kind kind) {
    using K = DexcomError::Kind;
    switch (kind) {
    case K::server:
        return QStringLiteral("server");
    case K::network:
        return QStringLiteral("network");
    case K::decoding:
        return QStringLiteral("decoding");
    case K::invalidCredentials:
        return QStringLiteral("invalidCredentials");
    case K::accountNotFound:
        return QStringLiteral("accountNotFound");
    case K::silentAuthFailure:
        return QStringLiteral("silentAuthFailure");
    case K::sessionExpired:
        return QStringLiteral("sessionExpired");
    case K::rateLimited:
        return QStringLiteral("rateLimited");
    case K::notAuthenticated:
        return QStringLiteral("notAuthenticated");
    }
    return QStringLiteral("unknown");
}

} // namespace dorvelle
