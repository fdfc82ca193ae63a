#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace dorvelle {

// The scalar tokens of a JSON text, read with exactly the tolerance of QJsonDocument::fromJson,
// which read the Share answers before and which the rest of the app still uses: numbers such as
// "1.", ".5" or "-.5", unknown escapes ("\a" is "a"), lone surrogates and raw control characters
// inside strings are accepted; numbers that overflow or underflow a double are refused.
namespace JsonTokens {

// How a text came to the string functions below.
enum class Source {
    // As received.
    body,
    // Through escapeStrings: a raw control character is then a backslash followed by the two
    // bytes of U+0080 + its code, a form that no readable body holds.
    escapedBody,
};

// Whether the bytes between a string's quotes (valid UTF-8, ending where a JSON tokenizer ends
// the string) form a readable string.
bool isReadableString(std::string_view inner, Source source);

// The text of a readable string, as QJsonValue::toString gives it: a string without escapes
// loses a leading byte order mark, one with escapes keeps it.
QString decodeString(std::string_view inner, Source source);

// Whether the string is exactly `ascii` (printable ASCII, no quote or backslash) once decoded.
bool stringEquals(std::string_view inner, Source source, std::string_view ascii);

// A literal (null, true, false) or number token without surrounding white space: its value,
// numbers as QJsonDocument stores them (an integer when the token has neither fraction nor
// exponent and fits in 64 bits, otherwise a double). Absent when the token is unreadable.
std::optional<QJsonValue> readScalar(std::string_view token);

// The text with the bytes inside strings that a strict JSON reader refuses and QJsonDocument
// takes written as escapes: a raw control character in the form described under
// Source::escapedBody, a backslash followed by a control character or by a byte of 0x80 and
// above (which QJsonDocument reads as that Latin-1 character, valid UTF-8 or not) as \u00XX.
std::string escapeStrings(std::string_view text);

// JSON white space: space, tab, line feed, carriage return.
constexpr bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace JsonTokens

} // namespace dorvelle
