#include "JsonTokens.h"

#include <QByteArray>

#include <cstring>

namespace dorvelle::JsonTokens {

namespace {

// The second byte of a marker is 0x80 + the control code, so a raw tab (0x09) becomes the bytes
// backslash, 0xC2, 0x89.
constexpr unsigned char markerLead = 0xC2; // U+0080..U+009F stand for control characters 0..31

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// True only for text that went through escapeStrings and only when both marker bytes follow the
// backslash inside `inner`. In a plain body, the same bytes are an escape of a non-ASCII byte.
bool isMarker(std::string_view inner, std::size_t backslash, Source source) {
    return source == Source::escapedBody && backslash + 2 < inner.size() &&
           static_cast<unsigned char>(inner[backslash + 1]) == markerLead &&
           static_cast<unsigned char>(inner[backslash + 2]) >= 0x80 &&
           static_cast<unsigned char>(inner[backslash + 2]) <= 0x9F;
}

// Returns an absolute index into `text`, or npos once `from` has passed the end. Callers can
// therefore step by 2, 3 or 6 past a backslash without checking the bounds first.
std::size_t nextBackslash(std::string_view text, std::size_t from) {
    if (from >= text.size()) {
        return std::string_view::npos;
    }
    const void* found = std::memchr(text.data() + from, '\\', text.size() - from);
    return found == nullptr
               ? std::string_view::npos
               : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

// Whether the string holds an escape written in the body (not only escaped control characters):
// QJsonDocument keeps such strings as UTF-16 and the others as UTF-8, which loses a leading byte
// order mark on the way to a QString.
bool hasWrittenEscape(std::string_view inner, Source source) {
    // The step of 3 only ever follows a marker, because any other backslash returns true at once.
    // The step skips the backslash and both marker bytes.
    for (std::size_t at = nextBackslash(inner, 0); at != std::string_view::npos;
         at = nextBackslash(inner, at + 3)) {
        if (!isMarker(inner, at, source)) {
            return true;
        }
    }
    return false;
}

char16_t escapedCharacter(char escaped) {
    switch (escaped) {
    case 'b':
        return 0x08;
    case 'f':
        return 0x0C;
    case 'n':
        return 0x0A;
    case 'r':
        return 0x0D;
    case 't':
        return 0x09;
    default:
        // '"', '\\' and '/' stand for themselves, and so does any other character.
        return static_cast<unsigned char>(escaped);
    }
}

// Appends the code point of the valid UTF-8 sequence at `at`; returns its length.
std::size_t appendUtf8Character(std::u16string& out, std::string_view text, std::size_t at) {
    // Indexes without bounds checks, relying on `inner` being valid UTF-8 as the header requires.
    // In valid UTF-8 a lead byte is never 0x80..0xBF, so the branch below only sees 0xC2..0xDF.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        out.push_back(lead);
        return 1;
    }
    if (lead < 0xE0) {
        out.push_back(static_cast<char16_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F)));
        return 2;
    }
    if (lead < 0xF0) {
        out.push_back(static_cast<char16_t>(((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) |
                                            (byte(2) & 0x3F)));
        return 3;
    }
    // A four-byte sequence becomes a surrogate pair. U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10
    // is 0x3D, giving 0xD83D, and 0xF600 & 0x3FF is 0x200, giving 0xDE00.
    const char32_t code = ((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                          ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    return 4;
}

} // namespace

bool isReadableString(std::string_view inner, Source source) {
    // Walks from backslash to backslash. Each escape consumes its own bytes before the next
    // search, so in `\\"` the second backslash is taken as escaped and never starts an escape
    // itself.
    for (std::size_t at = nextBackslash(inner, 0); at != std::string_view::npos;) {
        if (at + 1 >= inner.size()) {
            return false;
        }
        const char escaped = inner[at + 1];
        if (escaped == 'u') {
            if (at + 6 > inner.size()) {
                return false;
            }
            for (std::size_t i = at + 2; i < at + 6; ++i) {
                if (hexValue(inner[i]) < 0) {
                    return false;
                }
            }
            at = nextBackslash(inner, at + 6);
        } else if (static_cast<unsigned char>(escaped) < 0x80) {
            at = nextBackslash(inner, at + 2);
        } else if (isMarker(inner, at, source)) {
            at = nextBackslash(inner, at + 3);
        } else {
            // The escape takes the lead byte alone and leaves a continuation byte behind.
            return false;
        }
    }
    return true;
}

QString decodeString(std::string_view inner, Source source) {
    // Expects a string that isReadableString accepts, because the loops below read past each
    // backslash without bounds checks. Without a written escape, the result goes through fromUtf8
    // so that a leading byte order mark is dropped, just as it is for an escape-free string.
    if (!hasWrittenEscape(inner, source)) {
        if (nextBackslash(inner, 0) == std::string_view::npos) {
            return QString::fromUtf8(inner.data(), static_cast<qsizetype>(inner.size()));
        }
        // Only markers are present, so every backslash starts a three-byte marker. Each marker is
        // turned back into its control byte (0x89 - 0x80 = 0x09) and the rest is copied, and the
        // whole result is then decoded as UTF-8.
        std::string raw;
        raw.reserve(inner.size());
        for (std::size_t at = 0; at < inner.size(); ++at) {
            if (inner[at] == '\\') {
                raw.push_back(static_cast<char>(static_cast<unsigned char>(inner[at + 2]) - 0x80));
                at += 2;
            } else {
                raw.push_back(inner[at]);
            }
        }
        return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    }
    std::u16string out;
    out.reserve(inner.size());
    for (std::size_t at = 0; at < inner.size();) {
        if (inner[at] != '\\') {
            at += appendUtf8Character(out, inner, at);
            continue;
        }
        const char escaped = inner[at + 1];
        if (escaped == 'u') {
            char16_t unit = 0;
            for (std::size_t i = at + 2; i < at + 6; ++i) {
                unit = static_cast<char16_t>((unit << 4) | hexValue(inner[i]));
            }
            out.push_back(unit);
            at += 6;
        } else if (isMarker(inner, at, source)) {
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(inner[at + 2]) - 0x80));
            at += 3;
        } else {
            out.push_back(escapedCharacter(escaped));
            at += 2;
        }
    }
    // QChar holds a single UTF-16 unit, so the buffer can be passed as QChar units without any
    // conversion.
    return QString(reinterpret_cast<const QChar*>(out.data()), static_cast<qsizetype>(out.size()));
}

bool stringEquals(std::string_view inner, Source source, std::string_view ascii) {
    // Fast path: `ascii` has no backslash or quote, so a string without escapes matches only when
    // its bytes are identical. Otherwise the string is decoded and compared.
    if (nextBackslash(inner, 0) == std::string_view::npos) {
        return inner == ascii;
    }
    return decodeString(inner, source) == QLatin1StringView(ascii.data(), ascii.size());
}

std::optional<QJsonValue> readScalar(std::string_view token) {
    if (token.empty()) {
        return std::nullopt;
    }
    switch (token.front()) {
    case 'n':
        return token == "null" ? std::optional(QJsonValue(QJsonValue::Null)) : std::nullopt;
    case 't':
        return token == "true" ? std::optional(QJsonValue(true)) : std::nullopt;
    case 'f':
        return token == "false" ? std::optional(QJsonValue(false)) : std::nullopt;
    default:
        break;
    }

    // Anything else is read as a number: an optional minus, "0" or any run of digits (also
    // none), a point with any digits, an exponent with any digits; the token must end there.
    const std::size_t size = token.size();
    // An optional minus. Because of it, integerStart is 1 exactly when the token is negative,
    // which the fast path uses for the sign.
    std::size_t at = token.front() == '-' ? 1 : 0;
    const std::size_t integerStart = at;
    // A leading "0" takes only that one digit. In "012" the scan stops at '1', which is neither a
    // point nor an exponent, so the check against `size` below refuses the token.
    if (at < size && token[at] == '0') {
        ++at;
    } else {
        while (at < size && isDigit(token[at])) {
            ++at;
        }
    }
    const std::size_t integerDigits = at - integerStart;
    // Up to 18 digits stays below 10^18 and always fits in qint64. A 19-digit integer goes to
    // toLongLong further down instead.
    if (at == size && integerDigits > 0 && integerDigits <= 18) {
        // The common case, exact in 64 bits: no conversion functions needed.
        qint64 value = 0;
        for (std::size_t i = integerStart; i < size; ++i) {
            value = value * 10 + (token[i] - '0');
        }
        // "-0" comes out as the integer 0.
        return QJsonValue(integerStart == 1 ? -value : value);
    }
    // isInteger is cleared by a fractional digit or an exponent. A bare point, as in "1.", leaves
    // it set, and the conversions below settle the value.
    bool isInteger = true;
    // An empty integer part is allowed here: ".5" skips the integer scan with at = 0, reads ".5"
    // and ends as the double 0.5.
    if (at < size && token[at] == '.') {
        ++at;
        while (at < size && isDigit(token[at])) {
            isInteger = false;
            ++at;
        }
    }
    // Both the exponent sign and the exponent digits are optional, so "1e" reaches the conversion.
    if (at < size && (token[at] == 'e' || token[at] == 'E')) {
        isInteger = false;
        ++at;
        if (at < size && (token[at] == '-' || token[at] == '+')) {
            ++at;
        }
        while (at < size && isDigit(token[at])) {
            ++at;
        }
    }
    if (at != size) {
        return std::nullopt;
    }
    // The same conversions QJsonDocument makes, so that every corner (overflow, underflow,
    // rounding) comes out the same.
    const QByteArray number = QByteArray::fromRawData(token.data(), static_cast<qsizetype>(size));
    bool ok = false;
    // For example, "9223372036854775807" becomes an integer. "9223372036854775808" fails
    // toLongLong and is read as a double.
    if (isInteger) {
        const qlonglong integer = number.toLongLong(&ok);
        if (ok) {
            return QJsonValue(static_cast<qint64>(integer));
        }
    }
    const double value = number.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return QJsonValue(value);
}

std::string escapeStrings(std::string_view text) {
    // Strings are tracked by their quotes. Bytes outside strings are copied unchanged, and the
    // text is assumed to start outside a string.
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 16);
    const auto writeEscape = [&](unsigned char c) {
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 0xF]);
    };
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (!inString) {
            inString = c == '"';
            out.push_back(static_cast<char>(c));
        } else if (c == '"') {
            inString = false;
            out.push_back('"');
        } else if (c == '\\' && at + 1 < text.size()) {
            // An escaped control character or byte of 0x80 and above is that character (a byte
            // read as Latin-1).
            const auto escaped = static_cast<unsigned char>(text[++at]);
            // A byte of 0x80 and above is converted alone, even when it leads a UTF-8 sequence.
            // Its continuation bytes are then copied as they are.
            if (escaped < 0x20 || escaped >= 0x80) {
                writeEscape(escaped);
            } else {
                out.push_back('\\');
                out.push_back(static_cast<char>(escaped));
            }
        } else if (c < 0x20) {
            // A raw control character becomes the three-byte marker that isMarker recognises, so a
            // raw line feed (0x0A) becomes a backslash followed by 0xC2 0x8A.
            out.push_back('\\');
            out.push_back(static_cast<char>(markerLead));
            out.push_back(static_cast<char>(0x80 + c));
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

} // namespace dorvelle::JsonTokens
