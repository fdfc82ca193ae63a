#include "DropdownContentView.h"
#include "GuiApp.h"
#include "Sparkline.h"
#include "StatusTexts.h"

#include <benchmark/benchmark.h>

#include <QImage>

using namespace dorvelle;

namespace {

// The panel as it opens after a day of readings: reading card with a 3-hour graph, time in range,
// footer with the snooze menu.
DropdownContent fullContent() {
    const Instant now = instantFromUnixSeconds(1745081013);
    QList<GlucoseReading> day;
    for (int i = 0; i < 288; ++i) {
        day.append({60 + (i * 37) % 200, GlucoseTrend::flat, addSeconds(now, -60 - 300.0 * i)});
    }
    const GlucoseRange range{70, 180};
    DropdownContent c;
    c.model = DropdownModel::forReading(day.first(), range.status(day.first().valueMgdl));
    c.accent = QColor::fromRgbF(0.13f, 0.47f, 0.95f);
    c.now = now;
    c.graphHours = 3;
    c.graphReadings = Sparkline::window(day, c.graphHours);
    c.range = range;
    c.deltaText = deltaText(true, day, GlucoseUnit::mgdl, now);
    c.tirStats = TimeInRangeStats::compute(day, range, now);
    c.alertsEnabled = true;
    return c;
}

// Building the whole widget tree from one content and painting it once, at 2×.
void BM_DropdownPanelBuildAndPaint(benchmark::State& state) {
    bench::guiApp();
    const DropdownContent content = fullContent();
    DropdownContentView view;
    view.setThemeColors(ThemeColors::forAppearance(Appearance::light));
    for (auto _ : state) {
        view.setContent(content, {});
        QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        view.render(&image);
        benchmark::DoNotOptimize(image);
        // The replaced widgets are deleted on the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_DropdownPanelBuildAndPaint)->Unit(benchmark::kMillisecond);

} // namespace
