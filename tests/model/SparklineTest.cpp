/*
 * Data-driven Qt tests pin down three Sparkline functions. window keeps the readings no older than
 * a given number of hours before the newest one. layout maps readings and the low/high band onto a
 * unit square. segments cuts a polyline where it crosses the two threshold lines and labels each
 * piece with its range status. Readings are built by at() relative to one fixed newest instant, so
 * no expectation depends on the clock. Each *_data slot supplies rows, and its partner slot
 * fetches them and compares.
 */
#include "Sparkline.h"

#include <QTest>

using namespace dorvelle;
using Sparkline::Point;
using Sparkline::Segment;

// Registering Point and Segment as metatypes lets QList<Point> and QList<Segment> serve as QTest
// data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(dorvelle::Sparkline::Point)
Q_DECLARE_METATYPE(dorvelle::Sparkline::Segment)

namespace {

// Every test reading is timed from this fixed instant rather than from the current time, so window
// and layout results never depend on when the test runs.
const Instant newest = instantFromUnixSeconds(1745081013);

GlucoseReading at(double minutesBefore, qint64 value) {
    // Fractional minutes are allowed because minutesBefore is turned into seconds before
    // subtracting, so at(0.5, v) lies 30 seconds before newest; the trend is always flat, so only
    // value and time differ between readings.
    return {value, GlucoseTrend::flat, addSeconds(newest, -minutesBefore * 60)};
}

// Short names for the statuses expected on segments, keeping the segment rows readable.
constexpr auto below = GlucoseRangeStatus::belowLow;
constexpr auto in = GlucoseRangeStatus::inRange;
constexpr auto above = GlucoseRangeStatus::aboveHigh;

} // namespace

namespace QTest {
template <>
char* toString(const Segment& s) {
    // Specialising QTest::toString makes a failed QCOMPARE of two Segments print both endpoints
    // and the status as an integer; QTest takes the qstrdup'd buffer and deletes it.
    return qstrdup(QByteArray("(%1,%2)-(%3,%4) status %5")
                       .replace("%1", QByteArray::number(s.from.x))
                       .replace("%2", QByteArray::number(s.from.y))
                       .replace("%3", QByteArray::number(s.to.x))
                       .replace("%4", QByteArray::number(s.to.y))
                       .replace("%5", QByteArray::number(static_cast<int>(s.status)))
                       .constData());
}
} // namespace QTest

class SparklineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void window_data() {
        QTest::addColumn<QList<GlucoseReading>>("readings");
        QTest::addColumn<qint64>("hours");
        QTest::addColumn<QList<GlucoseReading>>("expected");
        // Input order is kept; the reading exactly an hour before the newest stays.
        const QList<GlucoseReading> mixed = {at(30, 1), at(61, 2), at(0, 3), at(60, 4), at(59, 5)};
        // Of the five readings, only the one 61 minutes old falls outside the hour; the one
        // exactly 60 minutes old stays, and the survivors keep their input positions.
        QTest::newRow("one hour") << mixed << qint64{1}
                                  << QList<GlucoseReading>{at(30, 1), at(0, 3), at(60, 4),
                                                           at(59, 5)};
        // A window of zero or negative hours keeps nothing, not even the newest reading itself.
        QTest::newRow("zero hours") << mixed << qint64{0} << QList<GlucoseReading>{};
        QTest::newRow("negative hours") << mixed << qint64{-3} << QList<GlucoseReading>{};
        QTest::newRow("empty") << QList<GlucoseReading>{} << qint64{1} << QList<GlucoseReading>{};
        // The largest qint64 must not overflow when it is turned into a span of time, so every
        // reading is kept.
        QTest::newRow("huge hours keep everything")
            << mixed << std::numeric_limits<qint64>::max() << mixed;
        // Measured from the newest reading, not from now: an old history still shows its hour.
        const QList<GlucoseReading> old = {at(180, 1), at(240, 2), at(300, 3)};
        // Here the newest reading is 180 minutes old: the 240-minute one is exactly an hour before
        // it and stays, while the 300-minute one is two hours before it and goes.
        QTest::newRow("stopped history")
            << old << qint64{1} << QList<GlucoseReading>{at(180, 1), at(240, 2)};
    }
    void window() {
        QFETCH(QList<GlucoseReading>, readings);
        QFETCH(qint64, hours);
        QFETCH(QList<GlucoseReading>, expected);
        QCOMPARE(Sparkline::window(readings, hours), expected);
    }

    void layoutNeedsTwoReadings() {
        // Drawing a line needs at least two readings, so empty and single-reading input give no
        // layout at all.
        QCOMPARE(Sparkline::layout({}, 70, 180, 10), std::nullopt);
        QCOMPARE(Sparkline::layout({at(0, 100)}, 70, 180, 10), std::nullopt);
    }

    void layout_data() {
        QTest::addColumn<QList<GlucoseReading>>("readings");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::addColumn<double>("margin");
        QTest::addColumn<QList<Point>>("points");
        QTest::addColumn<double>("lowY");
        QTest::addColumn<double>("highY");
        QTest::addColumn<double>("minValue");
        QTest::addColumn<double>("maxValue");

        // Worked example: min = min(100, 70) − 10 = 60 and max = max(150, 180) + 10 = 190, a span
        // of 130. So 100 lands at 40/130, 150 at 90/130, the low line at 10/130 and the high line
        // at 120/130, with x running from the oldest (0) to the newest (1).
        QTest::newRow("band inside the graph")
            << QList<GlucoseReading>{at(10, 100), at(0, 150)} << qint64{70} << qint64{180} << 10.0
            << QList<Point>{{0, 40.0 / 130}, {1, 90.0 / 130}} << 10.0 / 130 << 120.0 / 130 << 60.0
            << 190.0;
        // The reading 40 lies under the low threshold and so sets the bottom: 40 − 10 = 30, and
        // the span is 190 − 30 = 160.
        QTest::newRow("reading below the low threshold")
            << QList<GlucoseReading>{at(10, 40), at(0, 100)} << qint64{70} << qint64{180} << 10.0
            << QList<Point>{{0, 10.0 / 160}, {1, 70.0 / 160}} << 40.0 / 160 << 150.0 / 160 << 30.0
            << 190.0;
        // The readings arrive newest first and span 20 minutes; the one 5 minutes old is 15
        // minutes after the oldest, so x = 15/20 = 0.75, and points come out sorted from oldest to
        // newest.
        QTest::newRow("newest first comes out earliest first")
            << QList<GlucoseReading>{at(0, 150), at(5, 120), at(20, 100)} << qint64{70}
            << qint64{180} << 10.0
            << QList<Point>{{0, 40.0 / 130}, {0.75, 60.0 / 130}, {1, 90.0 / 130}} << 10.0 / 130
            << 120.0 / 130 << 60.0 << 190.0;
        // With no time span between readings, x falls back to index / (count − 1), giving 0, 0.5
        // and 1 in input order.
        QTest::newRow("same instant spreads by index, input order kept")
            << QList<GlucoseReading>{at(0, 100), at(0, 150), at(0, 70)} << qint64{70} << qint64{180}
            << 10.0 << QList<Point>{{0, 40.0 / 130}, {0.5, 90.0 / 130}, {1, 10.0 / 130}}
            << 10.0 / 130 << 120.0 / 130 << 60.0 << 190.0;
        // Readings and both thresholds all at 100 with no margin give min = max = 100; max is
        // raised to 101 so the span is 1 rather than zero, and every y is 0.
        QTest::newRow("flat at the thresholds gets a unit of height")
            << QList<GlucoseReading>{at(5, 100), at(0, 100)} << qint64{100} << qint64{100} << 0.0
            << QList<Point>{{0, 0}, {1, 0}} << 0.0 << 0.0 << 100.0 << 101.0;
        // A negative margin shrinks the bounds: min = 70 + 10 = 80, max = 180 − 10 = 170, span 90.
        // The low line at −10/90 and the high line at 100/90 are clamped to 0 and 1.
        QTest::newRow("negative margin clamps into the square")
            << QList<GlucoseReading>{at(5, 100), at(0, 150)} << qint64{70} << qint64{180} << -10.0
            << QList<Point>{{0, 20.0 / 90}, {1, 70.0 / 90}} << 0.0 << 1.0 << 80.0 << 170.0;
    }
    void layout() {
        QFETCH(QList<GlucoseReading>, readings);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QFETCH(double, margin);
        QFETCH(QList<Point>, points);
        QFETCH(double, lowY);
        QFETCH(double, highY);
        QFETCH(double, minValue);
        QFETCH(double, maxValue);
        const auto result = Sparkline::layout(readings, low, high, margin);
        // Every row has two or more readings, so a missing layout is itself a failure.
        QVERIFY(result);
        QCOMPARE(result->points.size(), points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            // Coordinates are compared one by one, since Point has no toString; QCOMPARE on
            // doubles is fuzzy, so computed quotients match the literal fractions.
            QCOMPARE(result->points[i].x, points[i].x);
            QCOMPARE(result->points[i].y, points[i].y);
        }
        QCOMPARE(result->lowY, lowY);
        QCOMPARE(result->highY, highY);
        QCOMPARE(result->minValue, minValue);
        QCOMPARE(result->maxValue, maxValue);
    }

    void segments_data() {
        QTest::addColumn<QList<Point>>("points");
        QTest::addColumn<QList<Segment>>("expected");
        // Threshold lines at 0.25 and 0.75 throughout.
        QTest::newRow("no points") << QList<Point>{} << QList<Segment>{};
        QTest::newRow("one point") << QList<Point>{{0, 0.5}} << QList<Segment>{};
        // (0,0)→(1,1) meets y = 0.25 at x = 0.25 and y = 0.75 at x = 0.75, giving three pieces:
        // below, in and above.
        QTest::newRow("rising through the band") << QList<Point>{{0, 0}, {1, 1}}
                                                 << QList<Segment>{{{0, 0}, {0.25, 0.25}, below},
                                                                   {{0.25, 0.25}, {0.75, 0.75}, in},
                                                                   {{0.75, 0.75}, {1, 1}, above}};
        QTest::newRow("falling through the band")
            << QList<Point>{{0, 1}, {1, 0}}
            << QList<Segment>{{{0, 1}, {0.25, 0.75}, above},
                              {{0.25, 0.75}, {0.75, 0.25}, in},
                              {{0.75, 0.25}, {1, 0}, below}};
        // A point lying on the low line counts as in range, so no zero-length below piece appears.
        QTest::newRow("starting on the low line")
            << QList<Point>{{0, 0.25}, {1, 0.5}} << QList<Segment>{{{0, 0.25}, {1, 0.5}, in}};
        QTest::newRow("flat on the low line")
            << QList<Point>{{0, 0.25}, {1, 0.25}} << QList<Segment>{{{0, 0.25}, {1, 0.25}, in}};
        QTest::newRow("flat below")
            << QList<Point>{{0, 0.1}, {1, 0.1}} << QList<Segment>{{{0, 0.1}, {1, 0.1}, below}};
        // (0,0.5)→(0.5,1) meets 0.75 at x = 0.25. (0.5,1)→(1,0) falls with slope −2 and meets 0.75
        // at x = 0.625 and 0.25 at x = 0.875. Consecutive pieces share their cut points.
        QTest::newRow("crossing one line per pair")
            << QList<Point>{{0, 0.5}, {0.5, 1}, {1, 0}}
            << QList<Segment>{{{0, 0.5}, {0.25, 0.75}, in},
                              {{0.25, 0.75}, {0.5, 1}, above},
                              {{0.5, 1}, {0.625, 0.75}, above},
                              {{0.625, 0.75}, {0.875, 0.25}, in},
                              {{0.875, 0.25}, {1, 0}, below}};
    }
    void segments() {
        QFETCH(QList<Point>, points);
        QFETCH(QList<Segment>, expected);
        const QList<Segment> pieces = Sparkline::segments(points, 0.25, 0.75);
        // Sizes are checked first so that a missing or extra piece is reported before any index
        // could run past the shorter list.
        QCOMPARE(pieces.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(pieces[i], expected[i]);
        }
    }
};

// Runs the test slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SparklineTest)
#include "SparklineTest.moc"
