#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace dorvelle {

// What the simulated sensor is doing. Switching at run time bends the curve towards the new
// behaviour instead of jumping, so the trend stays believable.
enum class SimScenario { normal, steady, falling, high, outage };

std::optional<SimScenario> simScenarioFromName(QStringView name);
QString simScenarioName(SimScenario scenario);

struct SimulatedReading {
    qint64 index = 0; // 0 is the reading at the simulator's start, negative ones are history
    qint64 offsetSeconds = 0; // seconds after the start
    int valueMgdl = 0;
    QString trend; // Share trend name, e.g. "FortyFiveDown"
    double rateMgdlPerMinute = 0;
    bool operator==(const SimulatedReading&) const = default;
};

// A reproducible glucose trace: one reading every five minutes, a pure function of the seed, the
// reading index and the scenario switches, so a reading never changes once it has been served.
class SimulatedTrace {
public:
    static constexpr qint64 intervalSeconds = 300;
    static constexpr qint64 historyReadings = 288; // a day of readings before the start
    static constexpr int lowestValue = 40;
    static constexpr int highestValue = 400;

    SimulatedTrace(std::uint64_t seed, SimScenario scenario);

    // The scenario in force from offsetSeconds on (later switches must come later).
    void switchScenario(qint64 offsetSeconds, SimScenario scenario);
    SimScenario scenarioAt(qint64 offsetSeconds) const;

    // The reading with this index, absent for a gap, an outage or before the history starts.
    std::optional<SimulatedReading> reading(qint64 index) const;

    // The noise-free curve, in mg/dL, at a time relative to the start.
    double curve(double offsetSeconds) const;

    static QString trendName(double rateMgdlPerMinute);

private:
    struct Segment {
        double from;
        SimScenario scenario;
    };
    double segmentCurve(qsizetype segment, double t) const;
    double scenarioBase(SimScenario scenario, double t) const;
    double normalCurve(double t) const;
    double steadyCurve(double t) const;
    double highCurve(double t) const;
    double unit(std::uint64_t stream, qint64 index) const;
    double gaussian(std::uint64_t stream, qint64 index) const;

    std::uint64_t _seed;
    QList<Segment> _segments;
    double _fallStart = 0; // where the initial falling scenario leaves the normal curve
};

} // namespace dorvelle
