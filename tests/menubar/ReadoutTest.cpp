/*
 * Tests that turn a glucose controller's state into the menu-bar readout and its square tray
 * glyph. Controller-backed tests build a Harness, may store an account, and queue an error or a
 * fallback list of readings on its client. They then make the controller, call settle(), and read
 * either readoutState(c, start) or a MenuBarReadout bound to it. Glyph-only tests build a
 * ReadoutState directly with valueState. Rendered images are reduced by inkOf to the box of
 * visible pixels and the set of opaque colours, so the checks hold across small differences in
 * font rasterising.
 */
#include "ControllerHarness.h"

#include "MenuBarImage.h"
#include "MenuBarReadout.h"
#include "Readout.h"

#include <QSignalSpy>

using namespace dorvelle;
using namespace dorvelle::testing;
using namespace Qt::StringLiterals;

// Lets MenuBarColorMode be stored in a QVariant.
Q_DECLARE_METATYPE(dorvelle::MenuBarColorMode)

namespace {

// Starts from the dark palette and replaces the label and the three status colours with distinct
// pure values, so a rounded pixel colour tells which one was used; for example the label is pure
// blue, which no status colour is.
ThemeColors testColors() {
    ThemeColors c = ThemeColors::forAppearance(Appearance::dark);
    c.label = QColor(0, 0, 255);
    c.red = QColor(255, 0, 0);
    c.green = QColor(0, 160, 0);
    c.orange = QColor(255, 150, 0);
    return c;
}

// Summary of what an image draws: bounds takes every pixel with alpha above 64, while colours
// takes only fully opaque ones, so anti-aliased edges widen the box but add no colour entries.
struct Ink {
    QRect bounds;       // in image pixels
    QSet<QRgb> colours; // of the fully opaque pixels, to the nearest 8 per channel
};

// Rounds each channel to the nearest multiple of 8 and clamps at 255. For example 150 becomes (154
// / 8) × 8 = 152, and 255 becomes 256, clamped to 255. Expected and actual colours both pass
// through it, so slight blending drift does not split the set.
QRgb rounded(QRgb c) {
    const auto r = [](int v) { return std::min(255, (v + 4) / 8 * 8); };
    return qRgb(r(qRed(c)), r(qGreen(c)), r(qBlue(c)));
}

// Scans every pixel; OR-ing a 1×1 rect into an empty QRect starts the box at that pixel. An image
// with no pixel above alpha 64 leaves bounds empty, which the tests check with isEmpty.
Ink inkOf(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 64) {
                ink.bounds |= QRect(x, y, 1, 1);
            }
            if (qAlpha(p) == 255) {
                ink.colours.insert(rounded(p));
            }
        }
    }
    return ink;
}

// Builds a value state without a controller: a formatted value followed by an arrow as the title,
// plus value, unit, status and colour mode, which defaults to all. Glyph tests use it to avoid a
// harness.
ReadoutState valueState(qint64 mgdl, GlucoseUnit unit, GlucoseRangeStatus status,
                        MenuBarColorMode mode = MenuBarColorMode::all) {
    ReadoutState s;
    s.title = format(unit, mgdl) + u"→"_s;
    s.valueMgdl = mgdl;
    s.unit = unit;
    s.status = status;
    s.colorMode = mode;
    return s;
}

} // namespace

class ReadoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no stored account the readout shows the drop symbol, no status and a sign-in tooltip.
    // Its rendered image is square and inked only in the label colour, so the drop is not
    // status-coloured.
    void signedOutShowsTheDrop() {
        Harness h;
        GlucoseController& c = h.make();
        settle();
        const ReadoutState s = readoutState(c, start);
        QCOMPARE(s.symbolName, u"drop"_s);
        QCOMPARE(s.status, std::nullopt);
        QCOMPARE(s.toolTip, u"Dorvelle - not signed in.  Add your Dexcom account in Settings."_s);
        // The symbol is drawn, not the title, as a square of the text's height.
        const QImage image = renderReadout(s, 1, testColors());
        QCOMPARE(image.width(), image.height());
        QVERIFY(!inkOf(image).bounds.isEmpty());
        QCOMPARE(inkOf(image).colours, QSet<QRgb>{rounded(testColors().label.rgb())});
    }

    // With an account stored but the first fetch failing with a network error and no reading yet,
    // the readout shows the warning triangle, and the error's text reaches the tooltip.
    void aFailureWithoutReadingShowsTheWarning() {
        Harness h;
        h.storeAccount();
        h.lineUp()->queue(DexcomError::network(u"offline"_s));
        GlucoseController& c = h.make();
        settle();
        const ReadoutState s = readoutState(c, start);
        QCOMPARE(s.symbolName, u"exclamationmark.triangle"_s);
        QVERIFY(s.toolTip.contains(u"offline"_s));
    }

    // With readings 70 and 72, the title shows 70 and the change -2 from 72, and 70, the low
    // threshold itself, counts as in range. Rendered at scale 2, the image carries a device pixel
    // ratio of 2 and is wider than tall because of the mini graph.
    void aReadingShowsTitleAndStatus() {
        Harness h;
        h.storeAccount();
        h.lineUp()->queue(QList<GlucoseReading>{reading(70, 60), reading(72, 360)});
        GlucoseController& c = h.make();
        // The mini graph is switched on before settle so that the state carries a miniGraph
        // layout.
        c.setShowMiniGraph(true);
        settle();
        const ReadoutState s = readoutState(c, start);
        QCOMPARE(s.symbolName, std::nullopt);
        QCOMPARE(s.title, u"70→ -2"_s);
        // Exactly the low threshold is in range.
        QCOMPARE(s.status, GlucoseRangeStatus::inRange);
        QCOMPARE(s.valueMgdl, qint64{70});
        QVERIFY(s.miniGraph.has_value());
        const QImage image = renderReadout(s, 2, testColors());
        QCOMPARE(image.devicePixelRatio(), 2.0);
        QVERIFY(image.width() > image.height());
    }

    // Each lambda changes one drawn field of the base state, and each must change glyphKey, so
    // anything keyed on it redraws when the picture would differ. Only the tooltip may change
    // without changing the key.
    void glyphKeyFollowsWhatIsDrawn() {
        const ReadoutState base = valueState(112, GlucoseUnit::mgdl, GlucoseRangeStatus::inRange);
        QCOMPARE(glyphKey(base), glyphKey(base));
        const QList<std::function<void(ReadoutState&)>> changes = {
            [](ReadoutState& s) { s.title += u" *"_s; },
            [](ReadoutState& s) { s.status = GlucoseRangeStatus::aboveHigh; },
            [](ReadoutState& s) { s.status.reset(); },
            [](ReadoutState& s) { s.colorMode = MenuBarColorMode::mono; },
            [](ReadoutState& s) { s.fontSize = 14; },
            [](ReadoutState& s) { s.symbolName = u"drop"_s; },
            [](ReadoutState& s) {
                s.miniGraph = Sparkline::Layout{{{0, 0}, {1, 1}}, 0.2, 0.8, 40, 200};
            },
        };
        for (qsizetype i = 0; i < changes.size(); ++i) {
            ReadoutState changed = base;
            // Each change is applied to a fresh copy of base, and its index goes into the failure
            // message, so a failure names the one field whose change was missed.
            changes[i](changed);
            QVERIFY2(glyphKey(changed) != glyphKey(base), qPrintable(QString::number(i)));
        }
        // The tooltip is not part of the glyph.
        ReadoutState tip = base;
        tip.toolTip = u"other"_s;
        QCOMPARE(glyphKey(tip), glyphKey(base));
    }

    // A readout bound to a controller with fallback readings 112 then 109 first titles "112→ +3".
    // A colour-mode change emits changed exactly once, while a graph-hours change emits nothing.
    // After sixteen minutes the same reading must produce another emission and the stale form of
    // the title.
    void readoutFollowsTheController() {
        Harness h;
        h.storeAccount();
        auto client = h.lineUp();
        client->fallback = QList<GlucoseReading>{reading(112, 0), reading(109, 300)};
        GlucoseController& c = h.make();
        settle();
        MenuBarReadout readout(c, h.time);
        readout.setColors(testColors());
        // The spy is attached after setColors, so that call's emission is not counted.
        QSignalSpy changed(&readout, &MenuBarReadout::changed);
        QCOMPARE(readout.title(), u"112→ +3"_s);

        c.setMenuBarColorMode(MenuBarColorMode::mono);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(readout.state().colorMode, MenuBarColorMode::mono);
        // A setting the readout does not read changes nothing.
        c.setGraphHours(6);
        settle();
        QCOMPARE(changed.size(), 1);

        // Sixteen minutes on, the next poll brings the same reading: the readout must still
        // age (stale mark, no delta), though the displayed state compares equal.
        h.advance(16 * 60);
        // Only a lower bound is checked: at least one emission must follow the advance, whatever
        // else fires in those sixteen minutes.
        QVERIFY(changed.size() >= 2);
        QCOMPARE(readout.title(), u"112→ *"_s);
        QVERIFY(readout.glyphKey().contains(u"112→ *"_s));
    }

    // Setting identical colours twice must emit changed once, not twice.
    void colourChangesAreAnnouncedOnce() {
        Harness h;
        GlucoseController& c = h.make();
        MenuBarReadout readout(c, h.time);
        QSignalSpy changed(&readout, &MenuBarReadout::changed);
        readout.setColors(testColors());
        readout.setColors(testColors());
        QCOMPARE(changed.size(), 1);
    }

    // After the harness destroys the controller, the readout still recomputes and falls back to
    // the signed-out drop symbol.
    void aReadoutOutlivesItsController() {
        Harness h;
        GlucoseController& c = h.make();
        MenuBarReadout readout(c, h.time);
        h.controller.reset();
        readout.recompute();
        QCOMPARE(readout.symbolName(), u"drop"_s);
    }

    // Rows cover low, in range and high in both units; text is what the square glyph spells,
    // without the title's arrow, so 112 mg/dL shows as 6.2 in mmol/L.
    void trayGlyphIsLegible_data() {
        QTest::addColumn<qint64>("mgdl");
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<GlucoseRangeStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("low") << qint64{39} << GlucoseUnit::mgdl << GlucoseRangeStatus::belowLow
                             << u"39"_s;
        QTest::newRow("in range") << qint64{112} << GlucoseUnit::mgdl << GlucoseRangeStatus::inRange
                                  << u"112"_s;
        QTest::newRow("high") << qint64{400} << GlucoseUnit::mgdl << GlucoseRangeStatus::aboveHigh
                              << u"400"_s;
        QTest::newRow("mmol") << qint64{112} << GlucoseUnit::mmol << GlucoseRangeStatus::inRange
                              << u"6.2"_s;
        QTest::newRow("mmol high")
            << qint64{400} << GlucoseUnit::mmol << GlucoseRangeStatus::aboveHigh << u"22.2"_s;
    }
    // For every side and pixel ratio, the glyph must be exactly side × dpr pixels square with all
    // ink inside it. The digits must be at least 45% of that tall and either 60% wide or 70% tall,
    // drawn only in the status colour. For example, side 22 at dpr 2 gives 44 pixels and at least
    // 19.8 pixels of ink height.
    void trayGlyphIsLegible() {
        QFETCH(qint64, mgdl);
        QFETCH(GlucoseUnit, unit);
        QFETCH(GlucoseRangeStatus, status);
        QFETCH(QString, text);
        const ReadoutState s = valueState(mgdl, unit, status);
        QCOMPARE(trayGlyphText(s), text);
        // In the default all mode the digits take the status colour.
        const QRgb expected = testColors().status(status).rgb();
        for (const int side : {16, 22, 24, 32}) {
            for (const qreal dpr : {1.0, 2.0}) {
                const QImage image = makeTrayGlyph(s, side, dpr, testColors());
                const int pixels = qRound(side * dpr);
                QCOMPARE(image.size(), QSize(pixels, pixels));
                const Ink ink = inkOf(image);
                const QString where = u"%1 px at %2x: ink %3×%4"_s.arg(side)
                                          .arg(dpr)
                                          .arg(ink.bounds.width())
                                          .arg(ink.bounds.height());
                QVERIFY2(QRect(0, 0, pixels, pixels).contains(ink.bounds), qPrintable(where));
                // The digits are as tall as they can be: at least 45% of the side even for
                // four characters, and they use most of the width.
                QVERIFY2(ink.bounds.height() >= 0.45 * pixels, qPrintable(where));
                // The either-or lets a short text such as "39", which fills the height but not the
                // width, pass.
                QVERIFY2(ink.bounds.width() >= 0.6 * pixels || ink.bounds.height() >= 0.7 * pixels,
                         qPrintable(where));
                QCOMPARE(ink.colours, QSet<QRgb>{rounded(expected)});
            }
        }
    }

    // A low reading of 55 at 22 pixels: modes all and numberOnly colour the digits red, while
    // arrowOnly and mono leave them in the label colour, since the square glyph's text has no
    // arrow to colour.
    void trayGlyphFollowsTheColourMode() {
        const ThemeColors c = testColors();
        const auto colours = [&](MenuBarColorMode mode) {
            return inkOf(makeTrayGlyph(
                             valueState(55, GlucoseUnit::mgdl, GlucoseRangeStatus::belowLow, mode),
                             22, 1, c))
                .colours;
        };
        QCOMPARE(colours(MenuBarColorMode::all), QSet<QRgb>{rounded(c.red.rgb())});
        QCOMPARE(colours(MenuBarColorMode::numberOnly), QSet<QRgb>{rounded(c.red.rgb())});
        QCOMPARE(colours(MenuBarColorMode::arrowOnly), QSet<QRgb>{rounded(c.label.rgb())});
        QCOMPARE(colours(MenuBarColorMode::mono), QSet<QRgb>{rounded(c.label.rgb())});
    }

    // The newest reading, 55, is 900 s old at start. At exactly 900 s the glyph is fully opaque,
    // and half a second later its peak alpha must be 255 × staleTrayGlyphOpacity, rounded, within
    // 2.
    void aStaleValueIsFaded() {
        // The square glyph has no room for the " *" of the title; a value older than 15
        // minutes must still look different from a fresh one.
        Harness h;
        h.storeAccount();
        h.lineUp()->fallback = QList<GlucoseReading>{reading(55, 900), reading(60, 1200)};
        GlucoseController& c = h.make();
        settle();
        // Returns the highest alpha of any pixel, which measures the whole glyph's opacity
        // regardless of anti-aliased edges.
        const auto alphaAt = [&](Instant now) {
            const ReadoutState s = readoutState(c, now);
            int alpha = 0;
            const QImage image = makeTrayGlyph(s, 22, 1, testColors());
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
                }
            }
            return alpha;
        };
        QCOMPARE(alphaAt(start), 255); // exactly 900 s: not yet
        const int faded = alphaAt(addSeconds(start, 0.5));
        QVERIFY2(std::abs(faded - qRound(255 * staleTrayGlyphOpacity)) <= 2,
                 qPrintable(QString::number(faded)));
    }

    // Counts pixels within 3 per channel of the halo colour, with alpha from 100 up to just over
    // the halo's own. The signed-out drop and a mono value must show a ring of more than 10 such
    // pixels, and a status-coloured value none.
    void labelColouredGlyphsHaveAHalo() {
        // A tray panel need not match the application's appearance (GNOME's top bar is black in
        // light mode): whatever is drawn in the label colour is ringed in the contrasting one.
        const ThemeColors c = testColors();
        const QColor halo = trayGlyphHalo(c);
        const auto haloPixels = [&](const ReadoutState& s) {
            const QImage image = makeTrayGlyph(s, 22, 1, c);
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor p = image.pixelColor(x, y);
                    // Each matching pixel adds the bool's value of 1.
                    count += p.alpha() >= 100 && p.alpha() <= halo.alpha() + 3 &&
                             std::abs(p.red() - halo.red()) <= 3 &&
                             std::abs(p.green() - halo.green()) <= 3 &&
                             std::abs(p.blue() - halo.blue()) <= 3;
                }
            }
            return count;
        };
        ReadoutState signedOut;
        signedOut.symbolName = u"drop"_s;
        QVERIFY(haloPixels(signedOut) > 10);
        const auto value = [](MenuBarColorMode mode) {
            return valueState(55, GlucoseUnit::mgdl, GlucoseRangeStatus::belowLow, mode);
        };
        QVERIFY(haloPixels(value(MenuBarColorMode::mono)) > 10);
        QCOMPARE(haloPixels(value(MenuBarColorMode::all)), 0);
        // Dark labels get a light ring and light labels a dark one.
        QCOMPARE(trayGlyphHalo(ThemeColors::forAppearance(Appearance::light)).lightness(), 255);
        QCOMPARE(trayGlyphHalo(ThemeColors::forAppearance(Appearance::dark)).lightness(), 0);
    }

    // Rows for states without a value: signed out with the drop, failure with the triangle, and
    // loading with no symbol and an ellipsis title. At 16 and 32 pixels each must draw something,
    // inside the square and in the label colour.
    void trayGlyphWithoutValue_data() {
        QTest::addColumn<std::optional<QString>>("symbol");
        QTest::addColumn<QString>("title");
        QTest::newRow("signed out") << std::optional(u"drop"_s) << u"DV"_s;
        QTest::newRow("failure") << std::optional(u"exclamationmark.triangle"_s) << u"⚠"_s;
        QTest::newRow("loading") << std::optional<QString>() << u"…"_s;
    }
    void trayGlyphWithoutValue() {
        QFETCH(std::optional<QString>, symbol);
        QFETCH(QString, title);
        ReadoutState s;
        s.symbolName = symbol;
        s.title = title;
        for (const int side : {16, 32}) {
            const Ink ink = inkOf(makeTrayGlyph(s, side, 1, testColors()));
            QVERIFY(!ink.bounds.isEmpty());
            QVERIFY(QRect(0, 0, side, side).contains(ink.bounds));
            QCOMPARE(ink.colours, QSet<QRgb>{rounded(testColors().label.rgb())});
        }
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test; the .moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ReadoutTest)
#include "ReadoutTest.moc"
