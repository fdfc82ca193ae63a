#include "JsonAnswerReader.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace dorvelle::JsonAnswerReader {

namespace {

namespace od = simdjson::ondemand;
using JsonTokens::Source;

// QJsonDocument refuses arrays and objects nested deeper than this.
constexpr int nestingLimit = 1024;
// simdjson's own limit stays above it, so that the limit above is the one that decides.
constexpr std::size_t readerDepth = 2 * nestingLimit;
// Above this the reader's buffers are given back after use: answers of that size only come
// from a misbehaving server.
constexpr std::size_t keptCapacity = 1 << 20;

// The reader and its padded copy of the body, kept per thread so that a poll allocates nothing.
struct Scratch {
    od::parser parser{};
    std::string buffer;
};

Scratch& scratch() {
    thread_local Scratch instance;
    return instance;
}

void releaseIfLarge(Scratch& s) {
    if (s.buffer.capacity() > keptCapacity) {
        s = Scratch{};
    }
}

std::string_view withoutByteOrderMark(const QByteArray& body) {
    std::string_view text(body.constData(), static_cast<std::size_t>(body.size()));
    // As QJsonDocument: skipped only when something follows it.
    if (text.size() > 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    return text;
}

std::string_view trimmedToken(od::value& value) {
    std::string_view raw = value.raw_json_token();
    while (!raw.empty() && JsonTokens::isWhiteSpace(raw.back())) {
        raw.remove_suffix(1);
    }
    return raw;
}

enum class Outcome { read, unreadable, refusedBytes };

// Checks every value below a container and picks out the wanted members of objects.
class Walker {
public:
    explicit Walker(Source source)
        : source(source) {}

    // `level` is the nesting level the value has if it is an array or object.
    bool value(od::value& value, int level) {
        const std::string_view token = trimmedToken(value);
        if (token.empty()) {
            return false;
        }
        switch (token.front()) {
        case '[': {
            od::array array;
            if (level > nestingLimit || value.get_array().get(array) != simdjson::SUCCESS) {
                return false;
            }
            return elements(array, level);
        }
        case '{': {
            od::object object;
            if (level > nestingLimit || value.get_object().get(object) != simdjson::SUCCESS) {
                return false;
            }
            Members unused;
            return members(object, level, {}, unused);
        }
        case '"':
            return consumeString(value) && isString(token);
        default:
            return JsonTokens::readScalar(token).has_value();
        }
    }

    bool elements(od::array& array, int level) {
        for (auto element : array) {
            od::value child;
            if (std::move(element).get(child) != simdjson::SUCCESS || !value(child, level + 1)) {
                return false;
            }
        }
        return true;
    }

    bool members(od::object& object, int level, std::span<const std::string_view> names,
                 Members& found) {
        found.source = source;
        for (auto member : object) {
            od::field field;
            if (std::move(member).get(field) != simdjson::SUCCESS) {
                return false;
            }
            const char* keyStart = field.key().raw();
            if (keyStart[-1] != '"') {
                return false;
            }
            // The key ends at the first quote that is not escaped, where the tokenizer ended it.
            const char* keyEnd = keyStart;
            bool escaped = false;
            while (*keyEnd != '"') {
                if (*keyEnd == '\\') {
                    escaped = true;
                    ++keyEnd;
                }
                ++keyEnd;
            }
            const std::string_view key(keyStart, static_cast<std::size_t>(keyEnd - keyStart));
            if (escaped && !JsonTokens::isReadableString(key, source)) {
                return false;
            }
            od::value& child = field.value();
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (escaped ? JsonTokens::stringEquals(key, source, names[i]) : key == names[i]) {
                    found.values[i] = trimmedToken(child);
                }
            }
            if (!value(child, level + 1)) {
                return false;
            }
        }
        return true;
    }

    Source textSource() const { return source; }

    // A string must be stepped over before the next value: left to simdjson, a string followed
    // by a colon is skipped as if it were a key, and ["a":1] would pass.
    static bool consumeString(od::value& value) {
        od::raw_json_string unused;
        return value.get_raw_json_string().get(unused) == simdjson::SUCCESS;
    }

    bool isString(std::string_view token) const {
        if (token.size() < 2 || token.back() != '"') {
            return false;
        }
        const std::string_view content = stringContent(token);
        // Most strings are short and hold no escape at all.
        return std::none_of(content.begin(), content.end(), [](char c) { return c == '\\'; }) ||
               JsonTokens::isReadableString(content, source);
    }

private:
    Source source;
};

// The document is at its end once the top-level value has been read: nothing but white space
// follows it.
bool atEnd(od::document& document) {
    return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

template <typename Read>
Outcome readText(std::string_view text, Source source, Read&& read) {
    Scratch& s = scratch();
    if (s.buffer.size() < text.size() + simdjson::SIMDJSON_PADDING) {
        s.buffer.resize(text.size() + simdjson::SIMDJSON_PADDING);
    }
    std::memcpy(s.buffer.data(), text.data(), text.size());
    std::memset(s.buffer.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    if (s.parser.capacity() < text.size() || s.parser.max_depth() < readerDepth) {
        if (s.parser.allocate(std::max<std::size_t>(text.size(), 64), readerDepth) !=
            simdjson::SUCCESS) {
            return Outcome::unreadable;
        }
    }
    od::document document;
    const simdjson::error_code error =
        s.parser.iterate(s.buffer.data(), text.size(), s.buffer.size()).get(document);
    Outcome outcome = Outcome::unreadable;
    if (error == simdjson::UNESCAPED_CHARS || error == simdjson::UTF8_ERROR) {
        outcome = Outcome::refusedBytes;
    } else if (error == simdjson::SUCCESS) {
        Walker walker(source);
        outcome = read(document, walker) && atEnd(document) ? Outcome::read : Outcome::unreadable;
    }
    releaseIfLarge(s);
    return outcome;
}

// Reads the text as it is, and once more with the bytes inside strings that simdjson refuses
// and QJsonDocument takes (raw control characters, escaped bytes that are no valid UTF-8)
// written as escapes. Bodies that need this never come from the service.
template <typename Read>
bool readBody(std::string_view text, Read&& read) {
    const Outcome outcome = readText(text, Source::body, read);
    if (outcome != Outcome::refusedBytes) {
        return outcome == Outcome::read;
    }
    return readText(JsonTokens::escapeStrings(text), Source::escapedBody, read) == Outcome::read;
}

} // namespace

bool readArrayOfObjects(const QByteArray& body, std::span<const std::string_view> names,
                        MembersCallback callback, void* context) {
    Q_ASSERT(names.size() <= maxWantedMembers);
    return readBody(withoutByteOrderMark(body), [&](od::document& document, Walker& walker) {
        od::array array;
        if (document.get_array().get(array) != simdjson::SUCCESS) {
            return false;
        }
        for (auto element : array) {
            od::value value;
            od::object object;
            if (std::move(element).get(value) != simdjson::SUCCESS ||
                trimmedToken(value).substr(0, 1) != "{" ||
                value.get_object().get(object) != simdjson::SUCCESS) {
                return false;
            }
            Members found;
            if (!walker.members(object, 2, names, found)) {
                return false;
            }
            callback(context, found);
        }
        return true;
    });
}

bool readObject(const QByteArray& body, std::span<const std::string_view> names,
                MembersCallback callback, void* context) {
    Q_ASSERT(names.size() <= maxWantedMembers);
    Members found;
    const bool read =
        readBody(withoutByteOrderMark(body), [&](od::document& document, Walker& walker) {
            od::object object;
            found = Members{};
            return document.get_object().get(object) == simdjson::SUCCESS &&
                   walker.members(object, 1, names, found);
        });
    if (read) {
        callback(context, found);
    }
    return read;
}

std::optional<QString> readLoneString(const QByteArray& body) {
    // Read as the one element of an array, which is how QJsonDocument reads a bare value.
    std::string text;
    text.reserve(static_cast<std::size_t>(body.size()) + 2);
    text.push_back('[');
    text.append(body.constData(), static_cast<std::size_t>(body.size()));
    text.push_back(']');
    std::optional<QString> result;
    const bool read = readBody(text, [&](od::document& document, Walker& walker) {
        result.reset();
        od::array array;
        if (document.get_array().get(array) != simdjson::SUCCESS) {
            return false;
        }
        int count = 0;
        for (auto element : array) {
            od::value value;
            if (++count > 1 || std::move(element).get(value) != simdjson::SUCCESS) {
                return false;
            }
            const std::string_view token = trimmedToken(value);
            if (token.empty() || token.front() != '"' || !Walker::consumeString(value) ||
                !walker.isString(token)) {
                return false;
            }
            result = JsonTokens::decodeString(stringContent(token), walker.textSource());
        }
        return count == 1;
    });
    return read ? result : std::nullopt;
}

} // namespace dorvelle::JsonAnswerReader
