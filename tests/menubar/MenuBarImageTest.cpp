/*
 * Tests how the menu bar readout image is measured and drawn: graph measures derived from the font
 * size, limits on stored font sizes, where a title splits into number and trend, image size at two
 * device pixel ratios, colour assignment per colour mode and range status, the shift that kerning
 * gives the arrow, and which way the graph points. The anonymous-namespace helpers draw with
 * colours far apart and read pixels back. The tests first ask menuBarImageGeometry for layout
 * positions, then render with makeMenuBarImage and sample pixel columns found by scaling those
 * positions by the device pixel ratio.
 */
#include "MenuBarImage.h"

#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <limits>

using namespace dorvelle;
using namespace Qt::StringLiterals;

// Registering the enum lets it serve as a QTest data column in colourSplit_data.
Q_DECLARE_METATYPE(dorvelle::MenuBarColorMode)

namespace {

// Colours far apart from each other, so every opaque pixel tells which one drew it.
ThemeColors testColors() {
    ThemeColors c = ThemeColors::forAppearance(Appearance::light);
    c.label = QColor(0, 0, 255);
    c.red = QColor(255, 0, 0);
    c.green = QColor(0, 160, 0);
    c.orange = QColor(255, 150, 0);
    return c;
}

// Only the points vary between callers; lowY and highY are fixed at 0.2 and 0.8 for every layout
// built here.
Sparkline::Layout line(QList<Sparkline::Point> points) {
    Sparkline::Layout l;
    l.points = std::move(points);
    l.lowY = 0.2;
    l.highY = 0.8;
    return l;
}

// Runs from the bottom left (0, 0) to the top right (1, 1); theGraphRisesUpwards relies on that
// direction, and most other tests use it as a plain three-point graph.
const Sparkline::Layout rising = line({{0, 0}, {0.5, 0.5}, {1, 1}});

// The colour of the most opaque pixels in [x0, x1) (premultiplied edges are ignored), or an
// invalid colour when the range is empty.
QColor inkColor(const QImage& image, int x0, int x1) {
    // Starting at alpha 0 means fully transparent pixels never set a colour.
    int best = 0;
    QColor color;
    for (int y = 0; y < image.height(); ++y) {
        // The column range is clamped to the image, so a range that is reversed or lies outside
        // the image runs no iterations and yields the invalid colour.
        for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > best) {
                best = qAlpha(p);
                color = QColor(qRed(p), qGreen(p), qBlue(p));
            }
        }
    }
    // Requiring at least 200 alpha means a range holding only faint antialiased edges reports no
    // colour rather than a blended one.
    return best >= 200 ? color : QColor();
}

bool near(const QColor& a, const QColor& b) {
    // The per-channel tolerance of 12 absorbs antialiasing and rounding, and the test colours
    // differ by far more than that in at least one channel. An invalid colour never matches, so an
    // empty sample range fails the check.
    return a.isValid() && std::abs(a.red() - b.red()) <= 12 &&
           std::abs(a.green() - b.green()) <= 12 && std::abs(a.blue() - b.blue()) <= 12;
}

// Leftmost column with a pixel of `color`, in image pixels; -1 when none.
int firstColumnOf(const QImage& image, const QColor& color) {
    // Columns are the outer loop so the first hit is the leftmost one; only pixels above 200 alpha
    // count.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 200 && near(QColor(qRed(p), qGreen(p), qBlue(p)), color)) {
                return x;
            }
        }
    }
    return -1;
}

} // namespace

class MenuBarImageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void graphMeasures_data() {
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("lineWidth");
        // The rows fit width = round(1.6 × size), gap = 0.32 × size and line width = 0.09 × size
        // with a floor of 1.0: at size 10, 0.9 becomes 1.0, while 24 gives 38.4 → 38, 7.68 and
        // 2.16.
        QTest::newRow("10") << 10.0 << 16 << 3.2 << 1.0;
        QTest::newRow("24") << 24.0 << 38 << 7.68 << 2.16;
        QTest::newRow("13") << 13.0 << 21 << 4.16 << 1.17;
        // 1.6 × 15.3125 = 24.5: halves go away from zero, not to even.
        QTest::newRow("half up") << 15.3125 << 25 << 4.9 << 1.378125;
        // 1.6 × 14.6875 = 23.5 rounds up to 24, the mirror of the row above.
        QTest::newRow("half below") << 14.6875 << 24 << 4.7 << 1.321875;
    }
    void graphMeasures() {
        QFETCH(double, fontSize);
        QFETCH(int, width);
        QFETCH(double, gap);
        QFETCH(double, lineWidth);
        QCOMPARE(miniGraphWidth(fontSize), width);
        QCOMPARE(miniGraphGap(fontSize), gap);
        QCOMPARE(miniGraphLineWidth(fontSize), lineWidth);
    }

    void fontSizesAreLayoutPoints() {
        // Qt scales typographic points by the screen's DPI; a 24-point readout must still be
        // 24 layout pixels high per em, as wide as the rest of its geometry assumes.
        QCOMPARE(QFontInfo(menuBarFont(24)).pixelSize(), 24);
        QCOMPARE(QFontInfo(menuBarFont(10)).pixelSize(), 10);
    }

    void storedFontSizesAreKeptSane_data() {
        // A hand-edited preferences file can hold anything; a huge size would allocate an image
        // of gigabytes, a zero or negative one draws nothing.
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("drawn");
        QTest::newRow("in range") << 13.5 << 13.5;
        // Oversized values are capped at 24, infinity and NaN fall back to 16, and zero or
        // negative sizes rise to 10.
        QTest::newRow("huge") << 1e9 << 24.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 16.0;
        QTest::newRow("zero") << 0.0 << 10.0;
        QTest::newRow("negative") << -5.0 << 10.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 16.0;
    }
    void storedFontSizesAreKeptSane() {
        QFETCH(double, stored);
        QFETCH(double, drawn);
        QCOMPARE(readoutFontSize(stored), drawn);
        const auto image = [](double size) {
            return makeMenuBarImage(u"112→ +3"_s, GlucoseRangeStatus::inRange,
                                    MenuBarColorMode::all, rising, size, readoutKern, 2,
                                    testColors());
        };
        // Comparing whole image sizes shows that makeMenuBarImage applies the same limit, not just
        // readoutFontSize.
        QCOMPARE(image(stored).size(), image(drawn).size());
    }

    void splitAndKerning_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<qsizetype>("split");
        QTest::addColumn<bool>("kerned");
        // splitIndex counts the characters before the trend part. Kerning is readoutKern × font
        // size (−1.6 at 20) and applies only when digits precede the trend.
        QTest::newRow("arrow and delta") << u"112→ +3"_s << qsizetype{3} << true;
        // Only the last digit is kerned, and both arrows take the arrow colour.
        QTest::newRow("double arrow") << u"112↑↑ +3"_s << qsizetype{3} << true;
        // With no arrow the split falls at the title's full length and nothing is kerned.
        QTest::newRow("no arrow") << u"112 +3"_s << qsizetype{6} << false;
        QTest::newRow("arrow first") << u"→ +3"_s << qsizetype{0} << false;
        QTest::newRow("not computable") << u"98?"_s << qsizetype{2} << true;
        QTest::newRow("rate out of range") << u"250— *"_s << qsizetype{3} << true;
        QTest::newRow("loading") << u"…"_s << qsizetype{1} << false;
        QTest::newRow("empty") << QString() << qsizetype{0} << false;
    }
    void splitAndKerning() {
        QFETCH(QString, title);
        QFETCH(qsizetype, split);
        QFETCH(bool, kerned);
        const MenuBarImageGeometry g =
            menuBarImageGeometry(title, std::nullopt, 20, readoutKern, menuBarFont(20));
        QCOMPARE(g.splitIndex, split);
        QCOMPARE(g.kerning, kerned ? -1.6 : 0.0);
    }

    void size_data() {
        QTest::addColumn<std::optional<Sparkline::Layout>>("layout");
        QTest::addColumn<bool>("graph");
        QTest::newRow("graph") << std::optional(rising) << true;
        QTest::newRow("two points") << std::optional(line({{0, 0.4}, {1, 0.6}})) << true;
        QTest::newRow("one point: no graph, no gap") << std::optional(line({{1, 0.5}})) << false;
        QTest::newRow("no layout") << std::optional<Sparkline::Layout>() << false;
    }
    void size() {
        QFETCH(std::optional<Sparkline::Layout>, layout);
        QFETCH(bool, graph);
        const QString title = u"112→ +3"_s;
        const MenuBarImageGeometry text =
            menuBarImageGeometry(title, std::nullopt, 13, readoutKern, menuBarFont(13));
        // The text width is a whole number of layout pixels, so the image width below is the
        // ceiling of text plus graph times the ratio.
        QCOMPARE(text.textWidth, std::ceil(text.textWidth));
        // Ratios 1 and 2 check that the image is both sized in device pixels and tagged with its
        // ratio.
        for (const qreal dpr : {1.0, 2.0}) {
            const QImage image =
                makeMenuBarImage(title, GlucoseRangeStatus::inRange, MenuBarColorMode::all, layout,
                                 13, readoutKern, dpr, testColors());
            QCOMPARE(image.devicePixelRatio(), dpr);
            // 4.16 and 21 are the gap and graph width for size 13, the same values as the "13" row
            // of graphMeasures_data.
            const double width = text.textWidth + (graph ? 4.16 + 21 : 0);
            QCOMPARE(image.width(), static_cast<int>(std::ceil(width * dpr)));
            QCOMPARE(image.height(), static_cast<int>(text.height * dpr));
        }
    }

    void colourSplit_data() {
        QTest::addColumn<MenuBarColorMode>("mode");
        QTest::addColumn<std::optional<GlucoseRangeStatus>>("status");
        QTest::addColumn<QColor>("number");
        QTest::addColumn<QColor>("arrow");
        const ThemeColors c = testColors();
        using S = GlucoseRangeStatus;
        QTest::newRow("all") << MenuBarColorMode::all << std::optional(S::inRange) << c.green
                             << c.green;
        QTest::newRow("number only")
            << MenuBarColorMode::numberOnly << std::optional(S::inRange) << c.green << c.label;
        QTest::newRow("arrow only")
            << MenuBarColorMode::arrowOnly << std::optional(S::inRange) << c.label << c.green;
        QTest::newRow("mono") << MenuBarColorMode::mono << std::optional(S::inRange) << c.label
                              << c.label;
        QTest::newRow("low") << MenuBarColorMode::all << std::optional(S::belowLow) << c.red
                             << c.red;
        QTest::newRow("high, number only")
            << MenuBarColorMode::numberOnly << std::optional(S::aboveHigh) << c.orange << c.label;
        // Without a status, both parts fall back to the label colour, whatever the mode.
        QTest::newRow("no status")
            << MenuBarColorMode::all << std::optional<S>() << c.label << c.label;
    }
    void colourSplit() {
        QFETCH(MenuBarColorMode, mode);
        QFETCH(std::optional<GlucoseRangeStatus>, status);
        QFETCH(QColor, number);
        QFETCH(QColor, arrow);
        const double fontSize = 20;
        const qreal dpr = 2;
        const QString title = u"112↑↑ +3"_s;
        const QFont font = menuBarFont(fontSize);
        const MenuBarImageGeometry g =
            menuBarImageGeometry(title, rising, fontSize, readoutKern, font);
        const QImage image =
            makeMenuBarImage(title, status, mode, rising, fontSize, readoutKern, dpr, testColors());
        // Columns well inside the digits, the arrows plus delta, and the graph.
        const QFontMetricsF metrics(font);
        // Sampling stops at the end of "11", keeping it inside the first two digits and clear of
        // the kerned third one.
        const int digitsEnd = static_cast<int>(metrics.horizontalAdvance(u"11"_s) * dpr);
        // The trend region starts after "112", moved by the negative kerning and one further
        // layout pixel of margin, then scaled to device pixels.
        const int trendStart =
            static_cast<int>((metrics.horizontalAdvance(u"112"_s) + g.kerning + 1) * dpr);
        // The trend region ends at the text width, before the gap and graph.
        const int trendEnd = static_cast<int>(g.textWidth * dpr);
        const int graphStart = static_cast<int>(g.graphRect.left() * dpr);
        QVERIFY2(near(inkColor(image, 0, digitsEnd), number), "number colour");
        QVERIFY2(near(inkColor(image, trendStart, trendEnd), arrow), "arrow and delta colour");
        // The graph is stroked in the number's colour.
        QVERIFY2(near(inkColor(image, graphStart, image.width()), number), "graph colour");
    }

    void kerningPullsTheArrowIn() {
        const ThemeColors c = testColors();
        // With arrowOnly and inRange, the arrow is the only green ink, and at ratio 1 its column
        // is in layout pixels.
        const auto arrowColumn = [&](double kern) {
            const QImage image =
                makeMenuBarImage(u"112→"_s, GlucoseRangeStatus::inRange,
                                 MenuBarColorMode::arrowOnly, std::nullopt, 24, kern, 1, c);
            return firstColumnOf(image, c.green);
        };
        // −0.08 × 24 = −1.92 points.
        const int without = arrowColumn(0);
        const int with = arrowColumn(readoutKern);
        // A positive column shows the arrow was found and sits after the digits.
        QVERIFY(without > 0);
        // The expected shift of 1.92 points may land anywhere from 1 to 3 pixels after rounding
        // and antialiasing.
        QVERIFY2(without - with >= 1 && without - with <= 3,
                 qPrintable(u"arrow moved by %1 px"_s.arg(without - with)));
    }

    void theGraphRisesUpwards() {
        // Layout y grows upwards; a rising history must end at the top right of the graph.
        const double fontSize = 20;
        const QFont font = menuBarFont(fontSize);
        // A single digit without kerning keeps the text short, so the graph rectangle is easy to
        // locate.
        const MenuBarImageGeometry g = menuBarImageGeometry(u"9"_s, rising, fontSize, 0, font);
        const QImage image =
            makeMenuBarImage(u"9"_s, GlucoseRangeStatus::inRange, MenuBarColorMode::all, rising,
                             fontSize, 0, 1, testColors());
        const QRectF r = g.graphRect;
        // Alpha above 100 counts as stroke; the sample points sit 1 pixel inside the graph's
        // corners.
        const auto inkAt = [&](double x, double y) {
            return qAlpha(image.pixel(static_cast<int>(x), static_cast<int>(y))) > 100;
        };
        QVERIFY(inkAt(r.right() - 1, r.top() + 1));
        QVERIFY(inkAt(r.left() + 1, r.bottom() - 1));
        // The two other corners must stay empty; a graph drawn upside down would ink them instead.
        QVERIFY(!inkAt(r.right() - 1, r.bottom() - 1));
        QVERIFY(!inkAt(r.left() + 1, r.top() + 1));
        // The inset keeps the line off the image's top and bottom rows.
        QVERIFY(r.top() >= 0.16 * g.height - 1e-9);
    }
};

QTEST_MAIN(MenuBarImageTest)
#include "MenuBarImageTest.moc"
