#include "Sparkline.h"
#include "TimeInRangeStats.h"

#include <benchmark/benchmark.h>

using namespace dorvelle;

namespace {

const Instant now = instantFromUnixSeconds(1745081013);

// A day of readings five minutes apart, newest first as the controller keeps them, swinging
// through all three ranges so every branch and every band crossing is taken.
QList<GlucoseReading> dayOfReadings() {
    QList<GlucoseReading> readings;
    for (int i = 0; i < 288; ++i) {
        const qint64 value = 60 + (i * 37) % 200;
        readings.append({value, GlucoseTrend::flat, addSeconds(now, -300.0 * i)});
    }
    return readings;
}

void BM_TimeInRangeCompute(benchmark::State& state) {
    const QList<GlucoseReading> readings = dayOfReadings();
    const GlucoseRange range{70, 180};
    for (auto _ : state) {
        auto stats = TimeInRangeStats::compute(readings, range, now);
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_TimeInRangeCompute);

void BM_SparklineLayoutAndSegments(benchmark::State& state) {
    const QList<GlucoseReading> readings = dayOfReadings();
    for (auto _ : state) {
        const auto layout = Sparkline::layout(readings, 70, 180, 10);
        auto pieces = Sparkline::segments(layout->points, layout->lowY, layout->highY);
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_SparklineLayoutAndSegments);

} // namespace
