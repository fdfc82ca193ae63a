/*
 * Typed reads over the abstract value() lookup. Each reader fetches the variant once and returns
 * its content only when the stored alternative matches. There are two numeric widenings: a whole
 * double inside the signed 64-bit range reads as an integer, and an integer reads as a double. Any
 * other mismatch gives nullopt, the same as a missing key.
 */
#include "PreferencesStore.h"

#include <cmath>

namespace dorvelle {

std::optional<QString> PreferencesStore::string(const QString& key) const {
    const auto v = value(key);
    if (v) {
        if (const auto* s = std::get_if<QString>(&*v)) {
            return *s;
        }
    }
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::integer(const QString& key) const {
    const auto v = value(key);
    if (!v) {
        return std::nullopt;
    }
    if (const auto* i = std::get_if<qint64>(&*v)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&*v)) {
        // 2^63 is exactly representable; anything at or beyond it would overflow the cast.
        constexpr double limit = 9223372036854775808.0;
        // isfinite rejects NaN and infinities before the comparisons, and the trunc equality
        // rejects fractions, so 16.0 gives 16 and 16.5 gives nullopt. The lower bound is inclusive
        // because -2^63 is itself a valid qint64.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -limit && *d < limit) {
            return static_cast<qint64>(*d);
        }
    }
    return std::nullopt;
}

std::optional<double> PreferencesStore::real(const QString& key) const {
    const auto v = value(key);
    if (!v) {
        return std::nullopt;
    }
    if (const auto* d = std::get_if<double>(&*v)) {
        return *d;
    }
    if (const auto* i = std::get_if<qint64>(&*v)) {
        // Integers beyond 2^53 in magnitude round to the nearest double, so this widening can lose
        // precision.
        return static_cast<double>(*i);
    }
    return std::nullopt;
}

std::optional<bool> PreferencesStore::boolean(const QString& key) const {
    const auto v = value(key);
    if (v) {
        if (const auto* b = std::get_if<bool>(&*v)) {
            return *b;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> PreferencesStore::data(const QString& key) const {
    const auto v = value(key);
    if (v) {
        if (const auto* b = std::get_if<QByteArray>(&*v)) {
            return *b;
        }
    }
    return std::nullopt;
}

} // namespace dorvelle
