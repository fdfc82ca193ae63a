/*
 * Produces a reproducible five-minute glucose trace from a seed. All randomness comes from unit(),
 * which hashes the seed, a stream number and an index, so any reading can be recomputed on its own
 * without state between calls. The scenario history is a list of segments whose first one starts
 * at minus infinity. reading() finds the segment in force, handles outages and gaps, then adds
 * clamped noise to curve(). segmentCurve() recurses into earlier segments so a switch starts from
 * the value the previous behaviour had reached.
 */
#include "SimulatedTrace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace dorvelle {

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr double mealSlotSeconds = 6 * 3600.0;
constexpr double blendSeconds = 1800;      // how fast a switched scenario takes over
constexpr double fallingValueAtStart = 50; // urgently low, with room for the sensor noise
constexpr double fallRate = 2.5;           // mg/dL per minute before the start: "SingleDown"
constexpr double slowFallRate = 1.5;       // after it: "FortyFiveDown" until the floor
constexpr double fallFloor = 42;

// Separate stream numbers keep meal, gap, noise and phase draws independent for the same index.
enum Stream : std::uint64_t { phaseStream = 1, mealStream, gapStream, noiseStream };

std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Rise and fall of one meal or one insulin dose: 0 at the start, 1 at the peak, a long tail.
double bump(double seconds, double peakSeconds) {
    if (seconds <= 0) {
        return 0;
    }
    const double x = seconds / peakSeconds;
    return x * x * std::exp(2 * (1 - x));
}

// Falls at fallRate down to fallingValueAtStart, then at slowFallRate down to fallFloor. For
// example, from 100 the steep part lasts 20 minutes: after 10 minutes it gives 75, and after 30
// minutes it gives max(42, 50 − 15) = 42.
double fallFrom(double startValue, double minutes) {
    double value = startValue;
    if (value > fallingValueAtStart) {
        const double steepMinutes = (value - fallingValueAtStart) / fallRate;
        if (minutes <= steepMinutes) {
            return value - fallRate * minutes;
        }
        minutes -= steepMinutes;
        value = fallingValueAtStart;
    }
    // A start already at or below the floor stays flat rather than rising to it.
    if (value <= fallFloor) {
        return value;
    }
    return std::max(fallFloor, value - slowFallRate * minutes);
}

} // namespace

std::optional<SimScenario> simScenarioFromName(QStringView name) {
    for (const auto scenario : {SimScenario::normal, SimScenario::steady, SimScenario::falling,
                                SimScenario::high, SimScenario::outage}) {
        if (name == simScenarioName(scenario)) {
            return scenario;
        }
    }
    return std::nullopt;
}

QString simScenarioName(SimScenario scenario) {
    switch (scenario) {
    case SimScenario::normal:
        return QStringLiteral("normal");
    case SimScenario::steady:
        return QStringLiteral("steady");
    case SimScenario::falling:
        return QStringLiteral("falling");
    case SimScenario::high:
        return QStringLiteral("high");
    case SimScenario::outage:
        return QStringLiteral("outage");
    }
    return {};
}

SimulatedTrace::SimulatedTrace(std::uint64_t seed, SimScenario scenario)
    : _seed(seed) {
    // Segment 0 starts at minus infinity, so every time, history included, has a segment.
    _segments.append({-std::numeric_limits<double>::infinity(), scenario});
    // The fall into the low starts where a straight SingleDown line ending at the start value
    // meets the normal curve, so the day before looks ordinary.
    for (int minutes = 0; minutes <= 600; ++minutes) {
        if (fallingValueAtStart + fallRate * minutes >= normalCurve(-60.0 * minutes)) {
            _fallStart = -60.0 * minutes;
            break;
        }
    }
}

void SimulatedTrace::switchScenario(qint64 offsetSeconds, SimScenario scenario) {
    const auto from = static_cast<double>(offsetSeconds);
    // A switch replaces any later or equal switches but never removes segment 0.
    while (_segments.size() > 1 && _segments.last().from >= from) {
        _segments.removeLast();
    }
    _segments.append({from, scenario});
}

SimScenario SimulatedTrace::scenarioAt(qint64 offsetSeconds) const {
    const auto t = static_cast<double>(offsetSeconds);
    // Stops before index 0, so segment 0, which starts at minus infinity, is the fallback.
    for (auto i = _segments.size() - 1; i > 0; --i) {
        if (_segments[i].from <= t) {
            return _segments[i].scenario;
        }
    }
    return _segments.first().scenario;
}

std::optional<SimulatedReading> SimulatedTrace::reading(qint64 index) const {
    // Index −288 is the oldest reading, a day back, and offsets are index × 300 seconds.
    if (index < -historyReadings) {
        return std::nullopt;
    }
    const qint64 offset = index * intervalSeconds;
    const auto t = static_cast<double>(offset);
    qsizetype segment = _segments.size() - 1;
    while (segment > 0 && _segments[segment].from > t) {
        --segment;
    }
    if (_segments[segment].scenario == SimScenario::outage) {
        // An outage in segment 0 only silences readings after the start, so the history stays
        // served. A switched outage silences readings after its switch time.
        const double outageFrom = segment == 0 ? 0.0 : _segments[segment].from;
        if (t > outageFrom) {
            return std::nullopt;
        }
    }
    // The odd missed reading, but never the one at the start: tests look at that one.
    if (index != 0 && unit(gapStream, index) < 0.012) {
        return std::nullopt;
    }
    const double smooth = curve(t);
    // Noise grows with the level: at 125 mg/dL the spread is 2, and clamping to two spreads keeps
    // it within ±4.
    const double sd = 1.0 + 0.008 * smooth;
    const double noise = sd * std::clamp(gaussian(noiseStream, index), -2.0, 2.0);
    // The slope over the last five minutes, in mg/dL per minute. A 12.5 mg/dL drop gives −2.5,
    // which is "SingleDown".
    const double rate = (smooth - curve(t - intervalSeconds)) / (intervalSeconds / 60.0);
    SimulatedReading result;
    result.index = index;
    result.offsetSeconds = offset;
    result.valueMgdl =
        std::clamp(static_cast<int>(std::lround(smooth + noise)), lowestValue, highestValue);
    result.rateMgdlPerMinute = rate;
    result.trend = trendName(rate);
    return result;
}

double SimulatedTrace::curve(double offsetSeconds) const {
    qsizetype segment = _segments.size() - 1;
    while (segment > 0 && _segments[segment].from > offsetSeconds) {
        --segment;
    }
    return std::clamp(segmentCurve(segment, offsetSeconds), double(lowestValue),
                      double(highestValue));
}

// Bands are inclusive at 1, 2 and 3 mg/dL per minute. A rate of exactly 2 is a forty-five-degree
// trend.
QString SimulatedTrace::trendName(double rate) {
    const double size = std::abs(rate);
    if (size <= 1) {
        return QStringLiteral("Flat");
    }
    const bool up = rate > 0;
    if (size <= 2) {
        return up ? QStringLiteral("FortyFiveUp") : QStringLiteral("FortyFiveDown");
    }
    if (size <= 3) {
        return up ? QStringLiteral("SingleUp") : QStringLiteral("SingleDown");
    }
    return up ? QStringLiteral("DoubleUp") : QStringLiteral("DoubleDown");
}

double SimulatedTrace::segmentCurve(qsizetype segment, double t) const {
    const Segment& current = _segments[segment];
    if (segment == 0) {
        switch (current.scenario) {
        case SimScenario::falling:
            if (t < _fallStart) {
                return normalCurve(t);
            }
            // Before the start the value is the SingleDown line that ends at 50. After the start,
            // fallFrom continues below 50.
            return t <= 0 ? fallingValueAtStart - fallRate * t / 60
                          : fallFrom(fallingValueAtStart, t / 60);
        case SimScenario::outage:
            return normalCurve(t);
        default:
            return scenarioBase(current.scenario, t);
        }
    }
    if (current.scenario == SimScenario::outage) {
        return segmentCurve(segment - 1, t); // the sensor goes on, nothing reaches the service
    }
    // Starting from the previous segment's value at the switch time keeps the curve continuous.
    const double startValue = segmentCurve(segment - 1, current.from);
    if (current.scenario == SimScenario::falling) {
        return fallFrom(startValue, (t - current.from) / 60);
    }
    const double target = scenarioBase(current.scenario, t);
    const double offset = startValue - scenarioBase(current.scenario, current.from);
    // The gap to the new scenario shrinks by a factor e every 30 minutes, so about 37% of it
    // remains after half an hour.
    return target + offset * std::exp(-(t - current.from) / blendSeconds);
}

double SimulatedTrace::scenarioBase(SimScenario scenario, double t) const {
    switch (scenario) {
    case SimScenario::steady:
        return steadyCurve(t);
    case SimScenario::high:
        return highCurve(t);
    default:
        return normalCurve(t);
    }
}

double SimulatedTrace::normalCurve(double t) const {
    double value = 128 + 14 * std::sin(twoPi * t / 86400 + twoPi * unit(phaseStream, 0)) +
                   7 * std::sin(twoPi * t / (3.3 * 3600) + twoPi * unit(phaseStream, 1));
    // Meals roughly every six hours, each with a bolus that usually matches it, sometimes is
    // missed (a high follows) and sometimes is too large (a low follows).
    // A meal may start up to 1.5 h before its slot begins, so the next slot's meal counts too;
    // leaving it out made the curve jump when the clock crossed into that slot.
    const auto slot = static_cast<qint64>(std::floor(t / mealSlotSeconds));
    // Meals up to three slots back still contribute their insulin tail.
    for (qint64 j = slot - 3; j <= slot + 1; ++j) {
        // Each slot owns eight keys, of which it uses four: skip, time, carbs and dose.
        const qint64 key = j * 8;
        if (unit(mealStream, key) < 0.15) {
            continue; // skipped meal
        }
        const double mealTime =
            static_cast<double>(j) * mealSlotSeconds + (unit(mealStream, key + 1) - 0.5) * 10800;
        const double carbs = 55 + 100 * unit(mealStream, key + 2);
        const double dose = unit(mealStream, key + 3);
        // Below 0.12 the bolus is too small and a high follows. Below 0.2 it is too large and a
        // low follows. Otherwise the ratio is 0.45 to 0.65.
        const double insulin = dose < 0.12 ? 0.2 : dose < 0.2 ? 0.9 : 0.45 + 0.2 * dose;
        const double since = t - mealTime;
        value += carbs * bump(since, 55 * 60) - carbs * insulin * bump(since, 110 * 60);
    }
    return value;
}

double SimulatedTrace::steadyCurve(double t) const {
    return 118 + 9 * std::sin(twoPi * t / (5 * 3600) + twoPi * unit(phaseStream, 2)) +
           4 * std::sin(twoPi * t / (73 * 60) + twoPi * unit(phaseStream, 3));
}

double SimulatedTrace::highCurve(double t) const {
    return 295 + 22 * std::sin(twoPi * t / (6 * 3600) + twoPi * unit(phaseStream, 4)) +
           10 * std::sin(twoPi * t / (97 * 60) + twoPi * unit(phaseStream, 5));
}

double SimulatedTrace::unit(std::uint64_t stream, qint64 index) const {
    const std::uint64_t bits =
        splitmix(_seed ^ splitmix(stream * 0x100000001B3ULL + static_cast<std::uint64_t>(index)));
    // The top 53 bits scaled by 2⁻⁵³ give a value in [0, 1).
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

double SimulatedTrace::gaussian(std::uint64_t stream, qint64 index) const {
    // Box–Muller transform. u1 is kept above zero so the log stays finite.
    const double u1 = std::max(unit(stream, 2 * index), 1e-12);
    const double u2 = unit(stream, 2 * index + 1);
    return std::sqrt(-2 * std::log(u1)) * std::cos(twoPi * u2);
}

} // namespace dorvelle
