#include "GuiApp.h"
#include "MenuBarImage.h"
#include "Readout.h"

#include <benchmark/benchmark.h>

using namespace dorvelle;

namespace {

// An hour of readings, as the mini graph shows them.
Sparkline::Layout hourLayout() {
    const Instant now = instantFromUnixSeconds(1745081013);
    QList<GlucoseReading> readings;
    for (int i = 0; i < 12; ++i) {
        readings.append({100 + (i * 17) % 60, GlucoseTrend::flat, addSeconds(now, -300.0 * i)});
    }
    return *Sparkline::layout(readings, 70, 180, 10);
}

// One readout image as the tray shows it on a 2× screen: title, arrow, delta and mini graph.
void BM_MenuBarImage(benchmark::State& state) {
    bench::guiApp();
    const std::optional<Sparkline::Layout> layout = hourLayout();
    const ThemeColors colors = ThemeColors::forAppearance(Appearance::light);
    for (auto _ : state) {
        QImage image = makeMenuBarImage(QStringLiteral("112\u2192 +3"), GlucoseRangeStatus::inRange,
                                        MenuBarColorMode::all, layout, 13, readoutKern, 2, colors);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_MenuBarImage);

// The square tray icon at 22 px on a 2× screen.
void BM_TrayGlyph(benchmark::State& state) {
    bench::guiApp();
    ReadoutState readout;
    readout.title = QStringLiteral("112\u2192 +3");
    readout.valueMgdl = 112;
    readout.status = GlucoseRangeStatus::inRange;
    const ThemeColors colors = ThemeColors::forAppearance(Appearance::dark);
    for (auto _ : state) {
        QImage image = makeTrayGlyph(readout, 22, 2, colors);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_TrayGlyph);

} // namespace
