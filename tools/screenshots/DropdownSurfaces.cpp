// The dropdown panel in every state, in both appearances.

#include "DexcomError.h"
#include "DropdownContentView.h"
#include "DropdownFooter.h"
#include "DropdownReadingCard.h"
#include "Sparkline.h"
#include "SparklineView.h"
#include "StatusTexts.h"
#include "Surfaces.h"

namespace dorvelle::screenshots {

namespace {

// Every panel is judged against this one range, and the values the states use (62, 96, 112, 128,
// 141, 188, 214) fall below, inside and above its bounds.
const GlucoseRange range{70, 180};

// A panel as the controller would fill it for a history whose newest reading is `newestAge`
// seconds old.
DropdownContent loadedContent(const QList<GlucoseReading>& history, Appearance appearance,
                              GlucoseUnit unit = GlucoseUnit::mgdl) {
    // Reads the history's first element as the newest reading, so the history must be non-empty
    // and newest-first, as fixedHistory returns it. The graph, delta and time-in-range are all
    // derived from the same list and the fixed instant, so each picture comes out the same on
    // every run.
    DropdownContent c;
    const GlucoseReading& newest = history.first();
    c.model = DropdownModel::forReading(newest, range.status(newest.valueMgdl));
    c.unit = unit;
    // The accent is resolved from the theme of the requested appearance, which is why each state
    // builds its content per appearance rather than once.
    c.accent = theme(appearance).resolve(DropdownAccent::blue);
    c.now = fixedNow();
    c.graphHours = 3;
    // The graph holds only the readings inside the window of hours set on the line above, taken
    // from the full 24-hour history.
    c.graphReadings = Sparkline::window(history, c.graphHours);
    c.range = range;
    c.deltaText = deltaText(true, history, unit, c.now);
    c.tirStats = TimeInRangeStats::compute(history, range, c.now);
    c.alertsEnabled = true;
    c.timeZone = fixedTimeZone();
    return c;
}

// The name becomes the middle part of the surface name. The content callback builds the panel
// data, and touch, when it is set, runs on the finished view.
struct PanelState {
    const char* name;
    std::function<DropdownContent(Appearance)> content;
    // Applied after the build: hover flags.
    std::function<void(DropdownContentView&)> touch;
};

QList<PanelState> panelStates() {
    QList<PanelState> states;
    // The touch argument defaults to empty, so states without a touch render the view exactly as
    // it was built.
    const auto add = [&states](const char* name, std::function<DropdownContent(Appearance)> content,
                               std::function<void(DropdownContentView&)> touch = {}) {
        states.append(PanelState{name, std::move(content), std::move(touch)});
    };
    add("loaded-in-range",
        [](Appearance a) { return loadedContent(fixedHistory(112, GlucoseTrend::flat), a); });
    add("loaded-low",
        [](Appearance a) { return loadedContent(fixedHistory(62, GlucoseTrend::singleDown), a); });
    add("loaded-high", [](Appearance a) {
        return loadedContent(fixedHistory(214, GlucoseTrend::fortyFiveUp), a);
    });
    add("loaded-mmol", [](Appearance a) {
        return loadedContent(fixedHistory(112, GlucoseTrend::flat), a, GlucoseUnit::mmol);
    });
    // With an age of 16 × 60 = 960 seconds, the newest reading is 16 minutes before fixedNow. The
    // same history shape is simply shifted back, so only the reading's age changes between the two
    // stale states.
    add("stale-16-min", [](Appearance a) {
        return loadedContent(fixedHistory(128, GlucoseTrend::flat, 16 * 60), a);
    });
    add("stale-31-min", [](Appearance a) {
        return loadedContent(fixedHistory(128, GlucoseTrend::flat, 31 * 60), a);
    });
    // Keeps a loaded reading 420 seconds old and only adds a failure text, so the panel shows an
    // error on top of data it still has.
    add("error-with-reading", [](Appearance a) {
        DropdownContent c = loadedContent(fixedHistory(141, GlucoseTrend::fortyFiveUp, 420), a);
        c.model.failureText =
            DexcomError::network(QStringLiteral("The request timed out.")).userMessage();
        return c;
    });
    add("error-no-reading", [](Appearance a) {
        DropdownContent c = loadedContent(fixedHistory(112, GlucoseTrend::flat), a);
        // Replaces the model with an error model and clears the graph, time-in-range and delta.
        // Without these clears, values built from the loaded history would still appear beside the
        // error.
        c.model = DropdownModel::forError(
            DexcomError::network(QStringLiteral("The request timed out.")).userMessage());
        c.graphReadings.clear();
        c.tirStats.reset();
        c.deltaText.reset();
        return c;
    });
    add("signed-out", [](Appearance a) {
        // Built from an empty DropdownContent rather than loadedContent, so it has no graph, range
        // or delta. Refresh is disabled because there is no account to refresh.
        DropdownContent c;
        c.model = DropdownModel::signedOut();
        c.accent = theme(a).resolve(DropdownAccent::blue);
        c.now = fixedNow();
        c.refreshDisabled = true;
        c.alertsEnabled = true;
        c.timeZone = fixedTimeZone();
        return c;
    });
    add("loading", [](Appearance a) {
        DropdownContent c;
        c.model = DropdownModel::loading();
        c.accent = theme(a).resolve(DropdownAccent::blue);
        c.now = fixedNow();
        c.alertsEnabled = true;
        c.timeZone = fixedTimeZone();
        return c;
    });
    add("snoozed", [](Appearance a) {
        DropdownContent c = loadedContent(fixedHistory(96, GlucoseTrend::flat), a);
        // The snooze ends 3600 seconds, one hour, after the fixed instant, so the snooze text
        // shown is deterministic.
        c.snoozedUntil = addSeconds(fixedNow(), 3600);
        return c;
    });
    // Returns a touch for the view. For last = false it hovers graph index 0 and the refresh
    // button. For last = true it hovers index n − 1, the newest end of the sorted readings, and
    // the snooze menu, and leaves refresh unhovered. The casts return null when the card or graph
    // is of another kind, and the touch then skips the graph.
    const auto hover = [](bool last) {
        return [last](DropdownContentView& view) {
            auto* card = qobject_cast<DropdownReadingCardView*>(view.mainCard());
            auto* graph = card ? qobject_cast<SparklineView*>(card->graph()) : nullptr;
            if (graph != nullptr) {
                const qsizetype n = graph->sortedReadings().size();
                graph->setHoverIndex(last ? n - 1 : 0);
            }
            if (view.footer() != nullptr) {
                view.footer()->refreshButton()->setHovered(!last);
                if (last && view.footer()->snoozeMenu() != nullptr) {
                    view.footer()->snoozeMenu()->setHovered(true);
                }
            }
        };
    };
    add(
        "hover-earliest",
        [](Appearance a) {
            // Besides the hover, this state also shows the numberOnly colour mode, and the next
            // one shows the pink accent, so those variants appear without extra states.
            DropdownContent c = loadedContent(fixedHistory(188, GlucoseTrend::singleUp), a);
            c.mode = MenuBarColorMode::numberOnly;
            return c;
        },
        hover(false));
    add(
        "hover-newest",
        [](Appearance a) {
            DropdownContent c = loadedContent(fixedHistory(188, GlucoseTrend::singleUp), a);
            c.accent = theme(a).resolve(DropdownAccent::pink);
            return c;
        },
        hover(true));
    return states;
}

// Registers one surface per state and per appearance, named like dropdown-loaded-low-dark. The
// callback captures the state by value because it runs after the list from panelStates is gone.
const SurfaceGroup group([] {
    for (const PanelState& state : panelStates()) {
        for (const Appearance appearance : bothAppearances) {
            registerSurface(QStringLiteral("dropdown-") + QLatin1String(state.name) + u'-' +
                                appearanceName(appearance),
                            [state, appearance] {
                                DropdownContentView view;
                                view.setPalette(palette(appearance));
                                view.setThemeColors(theme(appearance));
                                view.setContent(state.content(appearance), {});
                                if (state.touch) {
                                    // The touch runs only after setContent, because it looks up
                                    // the card, graph and footer that setContent has built.
                                    state.touch(view);
                                }
                                return renderWidget(view);
                            });
        }
    }
});

} // namespace

} // namespace dorvelle::screenshots
