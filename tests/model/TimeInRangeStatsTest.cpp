/*
 * Data-driven Qt tests fix how TimeInRangeStats summarises a glucose history against the range
 * 70–180 mg/dL. compute counts readings from the 24 hours before now into below, in range and
 * above, averages them and measures the time they span, and it yields nothing with fewer than
 * twelve such readings. percentages turns the counts into whole shares, while averageText and
 * coveredText format the average and the span. Histories come from history(), using ages in
 * seconds before a fixed now, so nothing depends on the clock.
 */
#include "TimeInRangeStats.h"

#include <QTest>

using namespace dorvelle;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(dorvelle::GlucoseUnit)

namespace {

// Fixed reference time passed to compute, so the 24-hour window is the same on every run.
const Instant now = instantFromUnixSeconds(1745081013);

// One reading per age (seconds before now), valued from `values` in turn.
QList<GlucoseReading> history(const QList<double>& ages, const QList<qint64>& values) {
    QList<GlucoseReading> readings;
    for (qsizetype i = 0; i < ages.size(); ++i) {
        // Values repeat when there are fewer of them than ages: with {69, 70, 180, 181} and twelve
        // ages, each value appears three times. A negative age puts the reading in the future.
        readings.append({values[i % values.size()], GlucoseTrend::flat, addSeconds(now, -ages[i])});
    }
    return readings;
}

// Ages 0, step, 2·step … for n readings: newest first, as the controller keeps them.
QList<double> evenAges(int n, double step, double offset = 0) {
    QList<double> ages;
    for (int i = 0; i < n; ++i) {
        ages.append(offset + i * step);
    }
    return ages;
}

} // namespace

class TimeInRangeStatsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compute_data() {
        QTest::addColumn<QList<double>>("ages");
        QTest::addColumn<QList<qint64>>("values");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("below");
        QTest::addColumn<qint64>("inRange");
        QTest::addColumn<qint64>("above");
        QTest::addColumn<double>("average");
        QTest::addColumn<double>("covered");

        // Eleven readings in the window are one short of the twelve compute requires, so no
        // statistics come back.
        QTest::newRow("11 readings: none") << evenAges(11, 300) << QList<qint64>{100} << false
                                           << qint64{0} << qint64{0} << qint64{0} << 0.0 << 0.0;
        // Twelve readings 5 s apart span 11 × 5 = 55 s.
        QTest::newRow("12 readings within a minute")
            << evenAges(12, 5) << QList<qint64>{100} << true << qint64{0} << qint64{12} << qint64{0}
            << 100.0 << 55.0;
        // 69 is below and 181 above, while 70 and 180 sit on the limits and count in range, giving
        // 3/6/3. The average is (69 + 70 + 180 + 181) / 4 = 125 and the span is 11 × 300 = 3300 s.
        QTest::newRow("edges count as in range")
            << evenAges(12, 300) << QList<qint64>{69, 70, 180, 181} << true << qint64{3}
            << qint64{6} << qint64{3} << 125.0 << 3300.0;
        // Twelve inside, plus one exactly 24 h old and one in the future: neither counts.
        QList<double> withOutsiders = evenAges(12, 60);
        withOutsiders << 86400 << -60;
        // Only the twelve readings from 0 to 660 s old count, so the span is 660 s and is not
        // stretched by the excluded ones.
        QTest::newRow("24 h old and future readings skipped")
            << withOutsiders << QList<qint64>{100} << true << qint64{0} << qint64{12} << qint64{0}
            << 100.0 << 660.0;
        QList<double> elevenPlusOutsiders = evenAges(11, 60);
        elevenPlusOutsiders << 86400 << -1;
        QTest::newRow("outsiders do not make up the twelve")
            << elevenPlusOutsiders << QList<qint64>{100} << false << qint64{0} << qint64{0}
            << qint64{0} << 0.0 << 0.0;
        // 11 × 7853.7 = 86390.7 s, under the 86400 s limit, so the oldest reading still counts.
        QTest::newRow("just inside 24 h")
            << evenAges(12, 7853.7) << QList<qint64>{100} << true << qint64{0} << qint64{12}
            << qint64{0} << 100.0 << 11 * 7853.7;
        // Twelve readings at one instant are enough for statistics, with a span of zero.
        QTest::newRow("same instant") << QList<double>(12, 600.0) << QList<qint64>{100} << true
                                      << qint64{0} << qint64{12} << qint64{0} << 100.0 << 0.0;
        // A full day at five-minute steps: 287 gaps × 300 s = 86100 s.
        QTest::newRow("288 five minutes apart")
            << evenAges(288, 300) << QList<qint64>{100} << true << qint64{0} << qint64{288}
            << qint64{0} << 100.0 << 86100.0;
        // Alternating 132 and 133 average to 132.5, which stays unrounded in the statistics.
        QTest::newRow("average with half")
            << evenAges(12, 300) << QList<qint64>{132, 133} << true << qint64{0} << qint64{12}
            << qint64{0} << 132.5 << 3300.0;
        // Twelve copies of the largest qint64 must not wrap when summed: the average equals that
        // value as a double, and all twelve are above range.
        QTest::newRow("huge values do not wrap the sum")
            << evenAges(12, 300) << QList<qint64>{std::numeric_limits<qint64>::max()} << true
            << qint64{0} << qint64{0} << qint64{12}
            << static_cast<double>(std::numeric_limits<qint64>::max()) << 3300.0;
    }
    void compute() {
        QFETCH(QList<double>, ages);
        QFETCH(QList<qint64>, values);
        QFETCH(bool, present);
        const auto stats =
            TimeInRangeStats::compute(history(ages, values), GlucoseRange{70, 180}, now);
        // When no statistics are expected, the other columns are not fetched or checked.
        QCOMPARE(stats.has_value(), present);
        if (!present) {
            return;
        }
        QFETCH(qint64, below);
        QFETCH(qint64, inRange);
        QFETCH(qint64, above);
        QFETCH(double, average);
        QFETCH(double, covered);
        QCOMPARE(stats->below, below);
        QCOMPARE(stats->inRange, inRange);
        QCOMPARE(stats->above, above);
        QCOMPARE(stats->averageMgdl, average);
        QCOMPARE(stats->coveredSeconds, covered);
    }

    void coveredSpanIgnoresOrder() {
        // Shuffled history: the span is latest − earliest, not last − first.
        QList<double> ages = {600, 0, 3000, 1200, 60, 2400, 300, 900, 1800, 120, 2100, 1500};
        const auto stats =
            TimeInRangeStats::compute(history(ages, {100}), GlucoseRange{70, 180}, now);
        QVERIFY(stats);
        // Ages run from 0 to 3000 in shuffled order; the first is 600 and the last 1500, so a
        // first-to-last span would give 900 instead.
        QCOMPARE(stats->coveredSeconds, 3000.0);
    }

    void percentages_data() {
        QTest::addColumn<qint64>("below");
        QTest::addColumn<qint64>("inRange");
        QTest::addColumn<qint64>("above");
        QTest::addColumn<QList<qint64>>("expected");
        // 4/12 gives 33.33 each, so the whole parts sum to 99; the remainders tie for the one
        // spare point, and below gets it.
        QTest::newRow("4/4/4 tie goes to below")
            << qint64{4} << qint64{4} << qint64{4} << QList<qint64>{34, 33, 33};
        // 33.33 and 66.67 have whole parts summing to 99, and the spare point goes to the largest
        // remainder, in range.
        QTest::newRow("1/2/0") << qint64{1} << qint64{2} << qint64{0} << QList<qint64>{33, 67, 0};
        // Out of 288 the shares are 1.04, 97.22 and 1.74; the whole parts sum to 99, and above,
        // with remainder 0.74, takes the extra point.
        QTest::newRow("3/280/5") << qint64{3} << qint64{280} << qint64{5}
                                 << QList<qint64>{1, 97, 2};
        // 1/12 × 100 and 10/12 × 100 in doubles: the in-range fraction comes out largest.
        QTest::newRow("1/10/1") << qint64{1} << qint64{10} << qint64{1} << QList<qint64>{8, 84, 8};
        QTest::newRow("0/12/0") << qint64{0} << qint64{12} << qint64{0} << QList<qint64>{0, 100, 0};
        // No readings at all give three zeros.
        QTest::newRow("empty") << qint64{0} << qint64{0} << qint64{0} << QList<qint64>{0, 0, 0};
        QTest::newRow("1/1/1") << qint64{1} << qint64{1} << qint64{1} << QList<qint64>{34, 33, 33};
        // Out of 7 the shares are 28.57, 14.29 and 57.14; below has the largest remainder (0.57)
        // and rises to 29, even though above is the largest share.
        QTest::newRow("largest fraction first")
            << qint64{2} << qint64{1} << qint64{4} << QList<qint64>{29, 14, 57};
        // 14.29, 42.86 and 42.86 sum to 98 in whole parts, so the two largest remainders, in range
        // and above, each take a point.
        QTest::newRow("two spare points")
            << qint64{1} << qint64{3} << qint64{3} << QList<qint64>{14, 43, 43};
    }
    void percentages() {
        QFETCH(qint64, below);
        QFETCH(qint64, inRange);
        QFETCH(qint64, above);
        QFETCH(QList<qint64>, expected);
        // Fields go in the order below, in range, above, average, covered seconds; only the three
        // counts matter to percentages.
        const TimeInRangeStats stats{below, inRange, above, 0, 0};
        const auto shares = stats.percentages();
        QCOMPARE((QList<qint64>{shares[0], shares[1], shares[2]}), expected);
    }

    void averageText_data() {
        QTest::addColumn<double>("average");
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<QString>("expected");
        // Averages in mg/dL round half up to a whole number.
        QTest::newRow("half rounds up") << 132.5 << GlucoseUnit::mgdl << u"133"_s;
        QTest::newRow("below half") << 132.49 << GlucoseUnit::mgdl << u"132"_s;
        // mmol/L is shown with one decimal, so 132.5 mg/dL reads 7.4.
        QTest::newRow("mmol") << 132.5 << GlucoseUnit::mmol << u"7.4"_s;
        QTest::newRow("whole") << 100.0 << GlucoseUnit::mgdl << u"100"_s;
        QTest::newRow("big, no grouping") << 12345.0 << GlucoseUnit::mgdl << u"12345"_s;
    }
    void averageText() {
        QFETCH(double, average);
        QFETCH(GlucoseUnit, unit);
        QFETCH(QString, expected);
        QCOMPARE((TimeInRangeStats{0, 12, 0, average, 0}.averageText(unit)), expected);
    }

    void coveredText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // Under an hour the span shows as whole minutes, never less than 1m, so 0 s and 29 s both
        // read 1m.
        QTest::newRow("0 s") << 0.0 << u"1m"_s;
        QTest::newRow("29 s") << 29.0 << u"1m"_s;
        // 90 s is 1.5 minutes, rounded half up to 2m.
        QTest::newRow("90 s rounds half up") << 90.0 << u"2m"_s;
        QTest::newRow("45 min") << 2700.0 << u"45m"_s;
        QTest::newRow("59 min") << 3540.0 << u"59m"_s;
        // 3570 s is 59.5 minutes, which rounds to 60 and so switches to hours.
        QTest::newRow("59.5 min is 60 min") << 3570.0 << u"1h"_s;
        QTest::newRow("60 min") << 3600.0 << u"1h"_s;
        // From an hour on, whole hours round half up: 89 min is 1.48 h and reads 1h, 90 min is 1.5
        // h and reads 2h, and 1435 min is 23.9 h and reads 24h.
        QTest::newRow("89 min") << 5340.0 << u"1h"_s;
        QTest::newRow("90 min") << 5400.0 << u"2h"_s;
        QTest::newRow("1435 min") << 86100.0 << u"24h"_s;
    }
    void coveredText() {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE((TimeInRangeStats{0, 12, 0, 100, seconds}.coveredText()), expected);
    }
};

QTEST_GUILESS_MAIN(TimeInRangeStatsTest)
#include "TimeInRangeStatsTest.moc"
