#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <cmath>
#include <optional>

namespace dorvelle {

// A point in time with microsecond resolution. Readings carry milliseconds from the service;
// the extra precision keeps fractions of a millisecond in the persisted records intact.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// 2001-01-01 00:00:00 UTC: persisted records count seconds from here.
inline constexpr Instant referenceDate =
    std::chrono::sys_days{std::chrono::year{2001} / std::chrono::January / 1};

// Spans and ages are plain seconds as doubles: 59.9 s and 900.5 s must stay distinguishable.
inline double secondsBetween(Instant from, Instant to) {
    return std::chrono::duration<double>(to - from).count();
}

// Only finite values that fit the representation convert; anything else is rejected rather than
// overflowing, since these come straight from untrusted bytes.
inline std::optional<Instant> instantFromSecondsSince(Instant epoch, double seconds) {
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    const double micros = std::round(seconds * 1e6);
    // ±2^62 µs is about ±146 000 years: far inside the range of the 64-bit count.
    constexpr double limit = 4.6e18;
    const double base = static_cast<double>(epoch.time_since_epoch().count());
    if (std::fabs(micros) > limit || std::fabs(micros + base) > limit) {
        return std::nullopt;
    }
    return epoch + std::chrono::microseconds{static_cast<std::int64_t>(micros)};
}

inline Instant addSeconds(Instant t, double seconds) {
    return t + std::chrono::microseconds{static_cast<std::int64_t>(std::round(seconds * 1e6))};
}

inline std::optional<Instant> instantFromUnixMilliseconds(double milliseconds) {
    return instantFromSecondsSince(Instant{}, milliseconds / 1000.0);
}

inline double referenceSeconds(Instant t) {
    return secondsBetween(referenceDate, t);
}

inline std::optional<Instant> instantFromReferenceSeconds(double seconds) {
    return instantFromSecondsSince(referenceDate, seconds);
}

inline Instant instantFromQDateTime(const QDateTime& dt) {
    return Instant{std::chrono::milliseconds{dt.toMSecsSinceEpoch()}};
}

inline QDateTime toQDateTime(Instant t) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count(),
        QTimeZone::utc());
}

// Test and caller convenience: an instant from Unix seconds.
inline Instant instantFromUnixSeconds(std::int64_t seconds) {
    return Instant{std::chrono::seconds{seconds}};
}

} // namespace dorvelle
