#pragma once

#include "JsonTokens.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace dorvelle {

// Reads the JSON answers of the Share service with simdjson's On-Demand reader, accepting exactly
// the bodies QJsonDocument::fromJson accepts: a leading byte order mark, nesting up to 1024
// levels, duplicate keys (the last one counts) and the lenient tokens described in JsonTokens.
// Every value of a body is checked, also those that are not used, so a body is either read
// whole or refused.
namespace JsonAnswerReader {

// The value of a member as it stands in the body: a literal or number token, a string token
// with its quotes, or the opening bracket of an array or object. Never empty.
using Token = std::string_view;

// The last value of each wanted member of one object (absent when the object has none), in the
// order of the wanted names, and how its strings are to be read. The tokens point into the
// reader's copy of the body and stay valid until the visitor returns.
constexpr std::size_t maxWantedMembers = 4;
struct Members {
    std::array<std::optional<Token>, maxWantedMembers> values;
    JsonTokens::Source source = JsonTokens::Source::body;
};

using MembersCallback = void (*)(void* context, const Members& members);

bool readArrayOfObjects(const QByteArray& body, std::span<const std::string_view> names,
                        MembersCallback callback, void* context);
bool readObject(const QByteArray& body, std::span<const std::string_view> names,
                MembersCallback callback, void* context);

// Calls `visit(members)` for each element of the body's top-level array, in order. False when
// the body is unreadable, its top level is not an array, or an element is not an object; the
// elements visited before that are to be discarded. `names` are printable ASCII.
template <typename Visitor>
bool forEachObjectInArray(const QByteArray& body, std::span<const std::string_view> names,
                          Visitor&& visit) {
    return readArrayOfObjects(
        body, names,
        [](void* context, const Members& members) {
            (*static_cast<std::remove_reference_t<Visitor>*>(context))(members);
        },
        &visit);
}

// Calls `visit(members)` once for the body's top-level object. False, without a call, when the
// body is unreadable or its top level is not an object.
template <typename Visitor>
bool withObject(const QByteArray& body, std::span<const std::string_view> names, Visitor&& visit) {
    return readObject(
        body, names,
        [](void* context, const Members& members) {
            (*static_cast<std::remove_reference_t<Visitor>*>(context))(members);
        },
        &visit);
}

// The body read as one JSON string, white space around it allowed; absent when it is anything
// else.
std::optional<QString> readLoneString(const QByteArray& body);

// The text between a string token's quotes.
inline std::string_view stringContent(Token token) {
    return token.substr(1, token.size() - 2);
}

} // namespace JsonAnswerReader

} // namespace dorvelle
