// The tray readout in every colour mode and the square tray glyphs, in both appearances.

#include "MenuBarImage.h"
#include "Readout.h"
#include "Sparkline.h"
#include "StatusTexts.h"
#include "Surfaces.h"

namespace dorvelle::screenshots {

namespace {

// The same bounds as the dropdown pictures. The readout status and the vertical limits of the mini
// graph both come from it.
const GlucoseRange range{70, 180};

// Builds a readout for the newest reading of a fixed history whose newest value is mgdl. The title
// comes from menuBarTitle with that history's delta, the status from the range, and the mini graph
// from the last hour laid out between the range bounds.
ReadoutState valueReadout(qint64 mgdl, GlucoseTrend trend, MenuBarColorMode mode,
                          GlucoseUnit unit = GlucoseUnit::mgdl, bool miniGraph = true) {
    const QList<GlucoseReading> history = fixedHistory(mgdl, trend);
    const GlucoseDisplayState state = GlucoseDisplayState::loaded(history.first());
    ReadoutState r;
    r.title =
        menuBarTitle(state, unit, fixedNow(), deltaText(true, history, unit, fixedNow()), true);
    r.status = range.status(mgdl);
    r.valueMgdl = mgdl;
    r.unit = unit;
    r.colorMode = mode;
    r.fontSize = 13;
    // Passing miniGraph = false leaves miniGraph unset, which gives the plain readout shown in the
    // unit row.
    if (miniGraph) {
        r.miniGraph =
            Sparkline::layout(Sparkline::window(history, 1), range.lowMgdl, range.highMgdl, 10);
    }
    return r;
}

// A readout for a state that has no reading: only the symbol name, a title built with no delta,
// and the font size are set. Value, status and colour mode keep their defaults.
ReadoutState symbolReadout(const GlucoseDisplayState& state) {
    ReadoutState r;
    r.symbolName = statusSymbolName(state);
    r.title = menuBarTitle(state, GlucoseUnit::mgdl, fixedNow(), std::nullopt, true);
    r.fontSize = 13;
    return r;
}

// Eight states: three values in colour, one mmol/L value, one mono value, and three symbol states.
// Each size row uses them in this same order, so columns line up across sizes.
QList<ReadoutState> glyphStates() {
    return {
        valueReadout(62, GlucoseTrend::singleDown, MenuBarColorMode::all),
        valueReadout(112, GlucoseTrend::flat, MenuBarColorMode::all),
        valueReadout(214, GlucoseTrend::fortyFiveUp, MenuBarColorMode::all),
        valueReadout(112, GlucoseTrend::flat, MenuBarColorMode::all, GlucoseUnit::mmol),
        valueReadout(62, GlucoseTrend::singleDown, MenuBarColorMode::mono),
        symbolReadout(GlucoseDisplayState::signedOut()),
        symbolReadout(GlucoseDisplayState::error(DexcomError::network(QStringLiteral("x")))),
        symbolReadout(GlucoseDisplayState::loading()),
    };
}

const SurfaceGroup group([] {
    for (const Appearance appearance : bothAppearances) {
        const QString suffix = u'-' + appearanceName(appearance);
        // A grid with one row each for 62, 112 and 214 mg/dL, with every colour mode across the
        // row. A last row holds the mmol/L readout, the mg/dL readout without a mini graph, and
        // the three symbol states.
        registerSurface(QStringLiteral("readout-color-modes") + suffix, [appearance] {
            const ThemeColors colors = theme(appearance);
            QList<QImage> rows;
            for (const auto& [mgdl, trend] :
                 {std::pair{62, GlucoseTrend::singleDown}, std::pair{112, GlucoseTrend::flat},
                  std::pair{214, GlucoseTrend::fortyFiveUp}}) {
                QList<QImage> row;
                for (const MenuBarColorMode mode : allMenuBarColorModes) {
                    row.append(renderReadout(valueReadout(mgdl, trend, mode), pictureDpr, colors));
                }
                // With a gap of 14, composeRow pads each row by 14 at the top and bottom as well
                // as between readouts.
                rows.append(composeRow(row, 14, colors.windowBackground));
            }
            QList<QImage> units;
            units.append(renderReadout(
                valueReadout(112, GlucoseTrend::flat, MenuBarColorMode::all, GlucoseUnit::mmol),
                pictureDpr, colors));
            units.append(renderReadout(valueReadout(112, GlucoseTrend::flat, MenuBarColorMode::all,
                                                    GlucoseUnit::mgdl, false),
                                       pictureDpr, colors));
            for (const auto& state :
                 {GlucoseDisplayState::signedOut(),
                  GlucoseDisplayState::error(DexcomError::network(QStringLiteral("x"))),
                  GlucoseDisplayState::loading()}) {
                units.append(renderReadout(symbolReadout(state), pictureDpr, colors));
            }
            rows.append(composeRow(units, 14, colors.windowBackground));
            // The column gap is 0 because each row already carries its own 14 above and below,
            // which puts 28 between the rows.
            return composeColumn(rows, 0, colors.windowBackground);
        });
        registerSurface(QStringLiteral("tray-glyphs") + suffix, [appearance] {
            const ThemeColors colors = theme(appearance);
            QList<QImage> rows;
            // One row per glyph side, from 16 to 32. makeTrayGlyph receives the side for each of
            // the eight states.
            for (const int side : {16, 22, 24, 32}) {
                QList<QImage> row;
                for (const ReadoutState& state : glyphStates()) {
                    row.append(makeTrayGlyph(state, side, pictureDpr, colors));
                }
                // A gap of 10 here, against 14 in the readout grid, spaces the small glyphs more
                // tightly.
                rows.append(composeRow(row, 10, colors.windowBackground));
            }
            return composeColumn(rows, 0, colors.windowBackground);
        });
    }
});

} // namespace

} // namespace dorvelle::screenshots
