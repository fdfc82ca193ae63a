/*
 * Tests the sparkline plot used in the dropdown. Free helpers (nearestPointIndex, pillCenterX,
 * thresholdLabel, timeAxisTexts, hoverPillText) are checked with data rows against fixed
 * PlotGeometry values. The SparklineView widget is tested through Fixture, which sets colours,
 * UTC, US English and readings, then sizes the view to its hint. Hover is driven by sending
 * synthetic mouse-move and leave events, or by setHoverIndex. Painting is checked by rendering
 * into an image at twice the view's size.
 */
#include "SparklineView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

using namespace dorvelle;
using namespace Qt::StringLiterals;

namespace {

// 2026-03-02 (a Monday) 09:05 UTC.
const Instant nineOhFive = instantFromUnixSeconds(1772442300);

// A flat-trend reading minutesAfter minutes past nineOhFive; fractional minutes are allowed since
// the offset is in double seconds, so at(5, 100) is 300 s later.
GlucoseReading at(double minutesAfter, qint64 value) {
    return {value, GlucoseTrend::flat, addSeconds(nineOhFive, minutesAfter * 60)};
}

// Light palette with pure status colours and a white background, so pixel checks can compare exact
// colours.
ThemeColors testColors() {
    ThemeColors c = ThemeColors::forAppearance(Appearance::light);
    c.red = QColor(255, 0, 0);
    c.green = QColor(0, 160, 0);
    c.orange = QColor(255, 150, 0);
    c.label = QColor(0, 0, 255);
    c.windowBackground = QColor(255, 255, 255);
    return c;
}

// Points at the given x values with y fixed at 0.5, so only horizontal distance decides the
// nearest point.
QList<Sparkline::Point> xs(std::initializer_list<double> values) {
    QList<Sparkline::Point> points;
    for (const double x : values) {
        points.append({x, 0.5});
    }
    return points;
}

// A view of the dropdown's size with the given readings, newest first as the dropdown passes
// them.
struct Fixture {
    SparklineView view;
    // Takes readings oldest first and reverses them, so the view receives them newest first. The
    // height comes from sizeHint, so the time axis is laid out only when the hint includes it.
    explicit Fixture(QList<GlucoseReading> readings, int width = 244) {
        view.setColors(testColors());
        view.setTimeZone(QTimeZone::utc());
        view.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        std::reverse(readings.begin(), readings.end());
        view.setReadings(readings);
        view.resize(width, view.sizeHint().height());
    }
    // Renders at twice the view size with a device pixel ratio of 2, so a view coordinate times 2
    // is a pixel index, as dotsTakeTheirColours relies on.
    QImage render() {
        QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        // Only what the view paints, without the palette's window background.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // Delivers a button-less move straight to the view with sendEvent, so hover updates at once,
    // without showing a window.
    void moveTo(QPointF position) {
        QMouseEvent move(QEvent::MouseMove, position, view.mapToGlobal(position), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
    }
};

// Oldest first, five minutes apart, with values from 60 up to 200, so the set crosses both the low
// and high thresholds used below.
const QList<GlucoseReading> fiveReadings = {at(0, 60), at(5, 100), at(10, 150), at(15, 200),
                                            at(20, 120)};

} // namespace

class SparklineViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The four points sit at x = 28, 45, 62 and 96. A pointer at 40 is nearest 45, giving index 1.
    // Pointers over the gutter or past either edge pick the end points. Of two points at the same
    // x the earlier wins, and an empty list gives no index.
    void nearestPoint_data() {
        QTest::addColumn<QList<Sparkline::Point>>("points");
        QTest::addColumn<double>("pointerX");
        QTest::addColumn<std::optional<qsizetype>>("index");
        // Plot 100 wide, gutter 24, pad 4: x maps to 28 + x × 68.
        const auto four = xs({0, 0.25, 0.5, 1});
        QTest::newRow("far left, over the gutter") << four << 0.0 << std::optional<qsizetype>(0);
        QTest::newRow("far right") << four << 100.0 << std::optional<qsizetype>(3);
        QTest::newRow("past the right edge") << four << 500.0 << std::optional<qsizetype>(3);
        QTest::newRow("nearest") << four << 40.0 << std::optional<qsizetype>(1);
        // 28 + 0.25 × 68 = 45 and 28 + 0.5 × 68 = 62: 53.5 is as far from both.
        QTest::newRow("tie goes to the earlier") << four << 53.5 << std::optional<qsizetype>(1);
        QTest::newRow("same x twice")
            << xs({0, 0.5, 0.5, 1}) << 62.0 << std::optional<qsizetype>(1);
        QTest::newRow("no points")
            << QList<Sparkline::Point>() << 50.0 << std::optional<qsizetype>();
    }
    void nearestPoint() {
        QFETCH(QList<Sparkline::Point>, points);
        QFETCH(double, pointerX);
        QFETCH(std::optional<qsizetype>, index);
        const PlotGeometry plot{100, 46, 4, 3, 24};
        QCOMPARE(nearestPointIndex(points, plot, pointerX), index);
    }

    // The pill's centre is clamped so it stays between the 24-point gutter and the 200-point right
    // edge. For 195 with width 80, the centre is 200 − 40 = 160; for 30, it is 24 + 40 = 64. A
    // pill 190 wide gets 24 + 95 = 119, keeping its left edge off the gutter even though its right
    // side overflows.
    void pillClamping_data() {
        QTest::addColumn<double>("pointX");
        QTest::addColumn<double>("pillWidth");
        QTest::addColumn<double>("centre");
        // Plot 200 wide with a 24-point gutter.
        QTest::newRow("middle stays") << 100.0 << 80.0 << 100.0;
        QTest::newRow("near the right edge") << 195.0 << 80.0 << 160.0;
        QTest::newRow("near the gutter") << 30.0 << 80.0 << 64.0;
        QTest::newRow("wider than the plot keeps off the gutter") << 100.0 << 190.0 << 119.0;
    }
    void pillClamping() {
        QFETCH(double, pointX);
        QFETCH(double, pillWidth);
        QFETCH(double, centre);
        QCOMPARE(pillCenterX(pointX, pillWidth, PlotGeometry{200, 46, 4, 3, 24}), centre);
    }

    // x = 1 lies in the gutter yet still picks the first reading. The middle picks index 2, the
    // 10-minute reading, halfway through the 20-minute span.
    void hoverFollowsThePointer() {
        Fixture f(fiveReadings);
        const double w = f.view.width();
        f.moveTo({1, 20});
        QCOMPARE(f.view.hoverIndex(), std::optional<qsizetype>(0));
        f.moveTo({w - 1, 20});
        QCOMPARE(f.view.hoverIndex(), std::optional<qsizetype>(4));
        // Below the plot (over the time axis) is outside it.
        f.moveTo({w / 2, SparklineView::plotHeight + 3});
        QCOMPARE(f.view.hoverIndex(), std::nullopt);
        f.moveTo({w / 2, 20});
        QCOMPARE(f.view.hoverIndex(), std::optional<qsizetype>(2));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&f.view, &leave);
        QCOMPARE(f.view.hoverIndex(), std::nullopt);
    }

    // Setting hover index 5 on five readings leaves no hover, and replacing the readings with two
    // drops a hover at index 4.
    void hoverIndexesTheSortedReadings() {
        // Passed newest first; index 0 is the earliest reading.
        Fixture f(fiveReadings);
        QCOMPARE(f.view.sortedReadings().front(), at(0, 60));
        f.view.setHoverIndex(0);
        QVERIFY(f.view.hoverPillRect().isValid());
        f.view.setHoverIndex(5);
        QCOMPARE(f.view.hoverIndex(), std::nullopt);
        // A shorter history drops a hover that no longer points at a reading.
        f.view.setHoverIndex(4);
        f.view.setReadings({at(0, 60), at(5, 100)});
        QCOMPARE(f.view.hoverIndex(), std::nullopt);
    }

    void pillStaysInsideThePlot_data() {
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<int>("width");
        QTest::newRow("mg/dL") << GlucoseUnit::mgdl << 244;
        QTest::newRow("mmol/L") << GlucoseUnit::mmol << 244;
        QTest::newRow("narrow") << GlucoseUnit::mmol << 130;
    }
    // For the first and last points, the pill must start at or right of the gutter and sit at
    // padY. Its right edge is checked only when the pill fits the space beside the gutter; 1e-9
    // absorbs floating-point rounding.
    void pillStaysInsideThePlot() {
        QFETCH(GlucoseUnit, unit);
        QFETCH(int, width);
        Fixture f(fiveReadings, width);
        f.view.setUnit(unit);
        const double gutter = f.view.plotGeometry().gutterL;
        for (const qsizetype index : {0, 4}) {
            f.view.setHoverIndex(index);
            const QRectF pill = f.view.hoverPillRect();
            QVERIFY(pill.isValid());
            QVERIFY2(pill.left() >= gutter - 1e-9, "over the threshold labels");
            if (pill.width() <= width - gutter) {
                QVERIFY2(pill.right() <= width + 1e-9, "past the right edge");
            }
            QCOMPARE(pill.top(), f.view.plotGeometry().padY);
        }
    }

    // The mmol/L labels keep one decimal even when it is zero, as in 10.0.
    void thresholdLabels_data() {
        QTest::addColumn<qint64>("mgdl");
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("70 mg/dL") << qint64{70} << GlucoseUnit::mgdl << u"70"_s;
        QTest::newRow("70 in mmol/L") << qint64{70} << GlucoseUnit::mmol << u"3.9"_s;
        QTest::newRow("180 in mmol/L") << qint64{180} << GlucoseUnit::mmol << u"10.0"_s;
    }
    void thresholdLabels() {
        QFETCH(qint64, mgdl);
        QFETCH(GlucoseUnit, unit);
        QFETCH(QString, text);
        QCOMPARE(thresholdLabel(mgdl, unit), text);
    }

    // elevenForty is 14 h 35 min after 9:05, so 11:40 PM, and nextDay is an hour later, past
    // midnight. When the two ends fall on different days in the view's zone, both get a weekday;
    // at UTC−5 both are the same evening and get none.
    void timeAxis_data() {
        QTest::addColumn<Instant>("earliest");
        QTest::addColumn<Instant>("latest");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        const QTimeZone utc = QTimeZone::utc();
        const Instant elevenForty = addSeconds(nineOhFive, 14 * 3600 + 35 * 60);
        const Instant nextDay = addSeconds(elevenForty, 3600);
        QTest::newRow("same day") << nineOhFive << addSeconds(nineOhFive, 3600) << utc << us
                                  << u"9:05\u202fAM"_s << u"10:05\u202fAM"_s;
        QTest::newRow("24-hour locale")
            << nineOhFive << addSeconds(nineOhFive, 3600) << utc << de << u"09:05"_s << u"10:05"_s;
        // The C locale's short format carries seconds; the axis shows hour and minute only.
        QTest::newRow("C locale") << nineOhFive << addSeconds(nineOhFive, 3600) << utc
                                  << QLocale::c() << u"09:05"_s << u"10:05"_s;
        QTest::newRow("across midnight") << elevenForty << nextDay << utc << us
                                         << u"Mon 11:40\u202fPM"_s << u"Tue 12:40\u202fAM"_s;
        // The same instants fall on one day five hours west.
        QTest::newRow("one day in the view's zone")
            << elevenForty << nextDay << QTimeZone(-5 * 3600) << us << u"6:40\u202fPM"_s
            << u"7:40\u202fPM"_s;
    }
    void timeAxis() {
        QFETCH(Instant, earliest);
        QFETCH(Instant, latest);
        QFETCH(QTimeZone, zone);
        QFETCH(QLocale, locale);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // Locale data differ in the space before AM/PM: compare with plain spaces.
        const auto plain = [](QString s) { return s.replace(u'\u202f', u' '); };
        // timeAxisTexts returns the texts for the first and last instants as a pair.
        const auto [first, last] = timeAxisTexts(earliest, latest, zone, locale);
        QCOMPARE(plain(first), plain(from));
        QCOMPARE(plain(last), plain(to));
    }

    // The pill reads value and unit, a middle dot, then the local time; the same reading shows 6.2
    // in mmol/L.
    void hoverPillText() {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const auto plain = [](QString s) { return s.replace(u'\u202f', u' '); };
        QCOMPARE(
            plain(dorvelle::hoverPillText(at(0, 112), GlucoseUnit::mgdl, QTimeZone::utc(), us)),
            u"112 mg/dL \u00B7 9:05 AM"_s);
        QCOMPARE(
            plain(dorvelle::hoverPillText(at(0, 112), GlucoseUnit::mmol, QTimeZone::utc(), us)),
            u"6.2 mmol/L \u00B7 9:05 AM"_s);
    }

    // Readings spread over time give a hint taller than the plot, for the axis. Two readings at
    // the same instant give a hint of exactly plotHeight.
    void axisOnlyWhenTheReadingsSpanTime() {
        Fixture spanning(fiveReadings);
        QVERIFY(spanning.view.hasTimeAxis());
        QVERIFY(spanning.view.sizeHint().height() > SparklineView::plotHeight + 2);
        Fixture sameTime({at(0, 100), at(0, 110)});
        QVERIFY(!sameTime.view.hasTimeAxis());
        QCOMPARE(sameTime.view.sizeHint().height(), int(SparklineView::plotHeight));
    }

    // With the current status set to aboveHigh, the end dot (the newest reading, 120) is painted
    // orange. The hovered first reading, 60, below the range's 70, is painted red. Point centres
    // are mapped to view coordinates by plot.map and doubled for the 2× render.
    void dotsTakeTheirColours() {
        // The end dot shows the current status; a hovered point its own reading's status.
        Fixture f(fiveReadings);
        f.view.setRange({70, 180});
        f.view.setCurrentStatus(GlucoseRangeStatus::aboveHigh);
        f.view.setHoverIndex(0); // 60 mg/dL: low
        const std::optional<Sparkline::Layout> layout = f.view.layout();
        QVERIFY(layout);
        const PlotGeometry plot = f.view.plotGeometry();
        const QImage image = f.render();
        const auto colourAt = [&](const Sparkline::Point& p) {
            const QPointF centre = plot.map(p) * 2;
            return image.pixelColor(centre.toPoint());
        };
        QCOMPARE(colourAt(layout->points.back()), testColors().orange);
        QCOMPARE(colourAt(layout->points.front()), testColors().red);
    }

    // A single reading yields no layout, so every pixel of the white-filled render stays white.
    void noLayoutDrawsNothing() {
        Fixture f({at(0, 100)});
        const QImage image = f.render();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                QCOMPARE(image.pixel(x, y), qRgb(255, 255, 255));
            }
        }
    }
};

// Runs each private slot as a test; the .moc include serves the Q_OBJECT class declared here.
QTEST_MAIN(SparklineViewTest)
#include "SparklineViewTest.moc"
