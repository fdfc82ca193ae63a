// The dropdown panel's geometry and composition: the range bar, the time-in-range bar, the
// staleness levels, the graph that needs two readings, the trend chip, and which parts a given
// content shows.

#include "DropdownCards.h"
#include "DropdownContent.h"
#include "DropdownContentView.h"
#include "DropdownFooter.h"
#include "DropdownReadingCard.h"
#include "GlucoseDisplayState.h"
#include "SparklineView.h"
#include "Typography.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>

using namespace dorvelle;

// These declarations let the enums, models and content be used as QTest data columns.
Q_DECLARE_METATYPE(dorvelle::MenuBarColorMode)
Q_DECLARE_METATYPE(dorvelle::GlucoseTrend)
Q_DECLARE_METATYPE(dorvelle::GlucoseUnit)
Q_DECLARE_METATYPE(dorvelle::DropdownModel)
Q_DECLARE_METATYPE(dorvelle::DropdownContent)

namespace {

// The fixed current instant for every card and content in this file.
const Instant now = instantFromUnixSeconds(1'800'000'000);
const GlucoseRange standardRange{70, 180};

// Defaults to a flat 120 mg/dL reading, so most rows vary only its age.
GlucoseReading readingAged(double ageSeconds, qint64 mgdl = 120,
                           GlucoseTrend trend = GlucoseTrend::flat) {
    return {mgdl, trend, addSeconds(now, -ageSeconds)};
}

// Theme colours with red, green and orange replaced by plain known values, and blue as the accent,
// so tint checks compare against fixed colours.
PanelColors colors() {
    ThemeColors theme = ThemeColors::forAppearance(Appearance::light);
    theme.red = QColor(255, 0, 0);
    theme.green = QColor(0, 160, 0);
    theme.orange = QColor(255, 150, 0);
    return PanelColors::from(theme, QColor(0, 0, 255));
}

// Its status comes from the 70–180 range. Its graph readings default to empty, so no graph is
// drawn unless a test passes readings.
DropdownReadingCard cardFor(const GlucoseReading& reading, QList<GlucoseReading> graph = {}) {
    DropdownReadingCard card;
    card.reading = reading;
    card.status = standardRange.status(reading.valueMgdl);
    card.accent = QColor(0, 0, 255);
    card.now = now;
    card.graphReadings = std::move(graph);
    card.graphHours = 3;
    card.range = standardRange;
    return card;
}

// Content for an in-range reading 120 s old, with two graph readings, alerts on and statistics
// present. panelParts copies it and changes one field per row.
DropdownContent readingContent() {
    DropdownContent c;
    const GlucoseReading r = readingAged(120);
    c.model = DropdownModel::forReading(r, GlucoseRangeStatus::inRange);
    c.accent = QColor(0, 0, 255);
    c.now = now;
    c.graphReadings = {r, readingAged(420, 118)};
    c.graphHours = 3;
    c.range = standardRange;
    c.alertsEnabled = true;
    TimeInRangeStats stats;
    stats.below = 2;
    stats.inRange = 10;
    stats.above = 0;
    stats.averageMgdl = 110;
    stats.coveredSeconds = 3600;
    c.tirStats = stats;
    return c;
}

} // namespace

class DropdownLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // For the in-range row, 120 − 40 = 80 gives valueX. Red covers 40…70, which is 30, green
    // covers 70…180, which is 110, and orange takes the remaining 120. Values of 25 and 401 clamp
    // to 0 and 260. With low 150 and high 90, green is 0 and red is 110, so no width goes
    // negative. Thresholds of 20 and 500 clamp to the ends, so red is 0 and green is 260.
    void rangeBarPlacesTheMarkerAtTheValue_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::addColumn<double>("valueX");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        // Width 260 over the domain 40…300: one point per mg/dL, offset by 40.
        QTest::newRow("in range") << qint64(120) << qint64(70) << qint64(180) << 80.0 << 30.0
                                  << 110.0;
        QTest::newRow("at the domain's low end")
            << qint64(40) << qint64(70) << qint64(180) << 0.0 << 30.0 << 110.0;
        QTest::newRow("below the domain: leading edge")
            << qint64(25) << qint64(70) << qint64(180) << 0.0 << 30.0 << 110.0;
        QTest::newRow("above the domain: trailing edge")
            << qint64(401) << qint64(70) << qint64(180) << 260.0 << 30.0 << 110.0;
        QTest::newRow("high equal to low: no green")
            << qint64(100) << qint64(120) << qint64(120) << 60.0 << 80.0 << 0.0;
        QTest::newRow("high below low: no green, nothing negative")
            << qint64(100) << qint64(150) << qint64(90) << 60.0 << 110.0 << 0.0;
        QTest::newRow("thresholds outside the domain are clamped too")
            << qint64(200) << qint64(20) << qint64(500) << 160.0 << 0.0 << 260.0;
    }
    void rangeBarPlacesTheMarkerAtTheValue() {
        QFETCH(qint64, value);
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QFETCH(double, valueX);
        QFETCH(double, red);
        QFETCH(double, green);
        const RangeBarGeometry g = rangeBarGeometry(value, {low, high}, 260);
        QCOMPARE(g.valueX, valueX);
        QCOMPARE(g.marker.center().x(), valueX);
        // The marker is 13 points square and centred on the value, so its left edge sits 6.5 left
        // of valueX.
        QCOMPARE(g.marker.left(), valueX - 6.5);
        QCOMPARE(g.marker.size(), QSizeF(13, 13));
        QCOMPARE(g.redWidth, red);
        QCOMPARE(g.greenWidth, green);
        // The three segments always cover the bar exactly.
        QVERIFY(g.orangeWidth >= 0);
        QCOMPARE(g.redWidth + g.greenWidth + g.orangeWidth, 260.0);
    }

    // The card puts the bar across its inner width, so the marker's centre in the card is the
    // bar's left edge plus the value's share of that width.
    void readingCardCarriesTheRangeBarAcrossItsWidth() {
        // A 272-wide card minus 14 points of padding on each side leaves a 244-point bar. 170
        // mg/dL lies 130 of 260 into the domain, so the marker centre is at 14 + 122 = 136.
        const ReadingCardLayout l =
            layoutReadingCard(cardFor(readingAged(60, 170)), colors(), 272, 0);
        QCOMPARE(l.rangeBar.left(), 14.0);
        QCOMPARE(l.rangeBar.width(), 244.0);
        QCOMPARE(l.rangeBar.height(), 13.0);
        QCOMPARE(l.rangeBar.left() + l.bar.marker.center().x(), 14.0 + 244.0 * 130.0 / 260.0);
        // The marker overhangs the bar by half its size at an end; the card's padding holds it.
        const ReadingCardLayout atEnd =
            layoutReadingCard(cardFor(readingAged(60, 20)), colors(), 272, 0);
        QVERIFY(atEnd.rangeBar.left() + atEnd.bar.marker.left() >= 0);
    }

    // Widths are proportional to counts: 10, 70 and 20 over 200 points give 20, 140 and 40, and 1,
    // 1, 1 gives thirds. All zeros gives zero widths rather than a division by zero.
    void timeInRangeBarSharesTheWidth_data() {
        QTest::addColumn<qint64>("below");
        QTest::addColumn<qint64>("inRange");
        QTest::addColumn<qint64>("above");
        QTest::addColumn<QList<double>>("widths");
        QTest::newRow("all three")
            << qint64(10) << qint64(70) << qint64(20) << QList<double>{20, 140, 40};
        QTest::newRow("only in range")
            << qint64(0) << qint64(12) << qint64(0) << QList<double>{0, 200, 0};
        QTest::newRow("uneven thirds") << qint64(1) << qint64(1) << qint64(1)
                                       << QList<double>{200.0 / 3, 200.0 / 3, 200.0 / 3};
        QTest::newRow("no readings: nothing drawn, no division by zero")
            << qint64(0) << qint64(0) << qint64(0) << QList<double>{0, 0, 0};
    }
    void timeInRangeBarSharesTheWidth() {
        QFETCH(qint64, below);
        QFETCH(qint64, inRange);
        QFETCH(qint64, above);
        QFETCH(QList<double>, widths);
        TimeInRangeStats stats;
        stats.below = below;
        stats.inRange = inRange;
        stats.above = above;
        const auto got = timeInRangeBarWidths(stats, 200);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(got[static_cast<std::size_t>(i)], widths[i]);
        }
        // The card lays the bar over its inner width and shows the shares as texts.
        const TimeInRangeCardLayout card = layoutTimeInRangeCard(stats, GlucoseUnit::mgdl, 228);
        QCOMPARE(card.bar.width(), 200.0);
        QCOMPARE(card.barWidths, got);
    }

    // Counts of 1, 17 and 2 out of 20 give 5%, 85% and 10%. Five hours of coverage prints as 5h.
    // An average of 154.4 shows as 154 mg/dL and as 8.6 mmol/L.
    void timeInRangeCardTexts() {
        TimeInRangeStats stats;
        stats.below = 1;
        stats.inRange = 17;
        stats.above = 2;
        stats.averageMgdl = 154.4;
        stats.coveredSeconds = 5 * 3600;
        const auto mgdl = layoutTimeInRangeCard(stats, GlucoseUnit::mgdl, 272);
        QCOMPARE(mgdl.inRangeText, QStringLiteral("85%"));
        QCOMPARE(mgdl.lowLegend, QStringLiteral("5% Low"));
        QCOMPARE(mgdl.highLegend, QStringLiteral("10% High"));
        QCOMPARE(mgdl.coveredText, QStringLiteral("5h"));
        QCOMPARE(mgdl.averageText, QStringLiteral("154 mg/dL"));
        // 3.31 + 0.02392 × 154.4 = 7.003…
        QCOMPARE(mgdl.gmiText, QStringLiteral("7.0%"));
        QCOMPARE(layoutTimeInRangeCard(stats, GlucoseUnit::mmol, 272).averageText,
                 QStringLiteral("8.6 mmol/L"));
    }

    // Level 0 runs up to and including 900 s, level 1 up to and including 1800 s, and level 2
    // beyond. Only level 1 turns the subtitle orange, and only level 2 adds the banner, which must
    // start at or below the subtitle.
    void stalenessLevels_data() {
        QTest::addColumn<double>("age");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("orangeSubtitle");
        QTest::addColumn<bool>("banner");
        QTest::newRow("fresh") << 120.0 << 0 << false << false;
        QTest::newRow("exactly 900 s") << 900.0 << 0 << false << false;
        QTest::newRow("900.5 s") << 900.5 << 1 << true << false;
        QTest::newRow("exactly 1800 s") << 1800.0 << 1 << true << false;
        QTest::newRow("1800.5 s") << 1800.5 << 2 << false << true;
        QTest::newRow("a day") << 86400.0 << 2 << false << true;
    }
    void stalenessLevels() {
        QFETCH(double, age);
        QFETCH(int, level);
        QFETCH(bool, orangeSubtitle);
        QFETCH(bool, banner);
        QCOMPARE(stalenessLevel(age), level);
        const ReadingCardLayout l = layoutReadingCard(cardFor(readingAged(age)), colors(), 272, 0);
        QCOMPARE(l.staleness, level);
        QCOMPARE(l.staleness == 1, orangeSubtitle);
        QCOMPARE(l.staleBanner.has_value(), banner);
        QCOMPARE(!l.staleBannerRect.isEmpty(), banner);
        if (banner) {
            QVERIFY(l.staleBannerRect.top() >= l.subtitleRect.bottom());
        }
    }

    void graphNeedsTwoReadings_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("graph");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
    }
    // Readings are spaced 300 s apart starting 60 s old. The sparkline, its caption and its child
    // widget must appear only from two readings up.
    void graphNeedsTwoReadings() {
        QFETCH(int, count);
        QFETCH(bool, graph);
        QList<GlucoseReading> readings;
        for (int i = 0; i < count; ++i) {
            readings.append(readingAged(60 + 300.0 * i));
        }
        const DropdownReadingCardView view(cardFor(readingAged(60), readings), colors(), 272);
        const ReadingCardLayout& l = view.cardLayout();
        QCOMPARE(l.hasGraph, graph);
        QCOMPARE(view.graph() != nullptr, graph);
        QCOMPARE(view.findChildren<SparklineView*>().size(), graph ? 1 : 0);
        QCOMPARE(!l.captionRect.isEmpty(), graph);
        if (graph) {
            // The graph widget's geometry is the layout rectangle widened to whole pixels.
            QCOMPARE(view.graph()->geometry(), l.graphRect.toAlignedRect());
            QVERIFY(l.graphRect.top() > l.captionRect.bottom());
            QVERIFY(l.captionRect.top() > l.dividerY);
            QVERIFY(l.graphRect.bottom() <= view.height() - 14);
        } else {
            // Without a graph the card ends after the subtitle.
            QCOMPARE(view.height(), static_cast<int>(std::ceil(l.subtitleRect.bottom() + 14)));
        }
    }

    // The mmol target keeps one decimal even for a whole value such as 10.0.
    void captionTexts() {
        QCOMPARE(graphCaptionTitle(1), QStringLiteral("1-HOUR TREND"));
        QCOMPARE(graphCaptionTitle(12), QStringLiteral("12-HOUR TREND"));
        QCOMPARE(targetText(standardRange, GlucoseUnit::mgdl), QStringLiteral("TARGET 70–180"));
        QCOMPARE(targetText(standardRange, GlucoseUnit::mmol), QStringLiteral("TARGET 3.9–10.0"));
    }

    // With an error text, the failure line goes below the graph, and the card height is its bottom
    // plus 14 points of padding, rounded up.
    void failureLineClosesTheCard() {
        DropdownReadingCard card = cardFor(readingAged(60), {readingAged(60), readingAged(360)});
        card.errorText = QStringLiteral("Session expired.  Please try again.");
        const ReadingCardLayout l = layoutReadingCard(card, colors(), 272, 50);
        QCOMPARE(l.failureText,
                 std::optional{QStringLiteral("Last update failed: Session expired.  Please try "
                                              "again.")});
        QVERIFY(l.failureRect.top() >= l.graphRect.bottom());
        QCOMPARE(l.height, std::ceil(l.failureRect.bottom() + 14));
    }

    // A chip appears for every trend except none. A 60 mg/dL reading is below range, so the status
    // tint is red; the rows expect that tint in the all and arrowOnly modes and the secondary
    // colour in numberOnly and mono.
    void trendChip_data() {
        QTest::addColumn<GlucoseTrend>("trend");
        QTest::addColumn<MenuBarColorMode>("mode");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("statusTint");
        QTest::newRow("no trend: no chip") << GlucoseTrend::none << MenuBarColorMode::all << false
                                           << QString() << QString() << false;
        QTest::newRow("not computable")
            << GlucoseTrend::notComputable << MenuBarColorMode::all << true
            << QStringLiteral("questionmark") << QStringLiteral("Not computable") << true;
        QTest::newRow("arrow only tints")
            << GlucoseTrend::fortyFiveUp << MenuBarColorMode::arrowOnly << true
            << QStringLiteral("arrow.up.right") << QStringLiteral("Rising slightly") << true;
        QTest::newRow("number only: secondary")
            << GlucoseTrend::doubleDown << MenuBarColorMode::numberOnly << true
            << QStringLiteral("arrow.down") << QStringLiteral("Falling quickly") << false;
        QTest::newRow("mono: secondary")
            << GlucoseTrend::flat << MenuBarColorMode::mono << true << QStringLiteral("arrow.right")
            << QStringLiteral("Steady") << false;
    }
    void trendChip() {
        QFETCH(GlucoseTrend, trend);
        QFETCH(MenuBarColorMode, mode);
        QFETCH(bool, shown);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        QFETCH(bool, statusTint);
        DropdownReadingCard card = cardFor(readingAged(60, 60, trend));
        card.mode = mode;
        card.deltaText = QStringLiteral("-4");
        const auto chip = DropdownTrendChip::forCard(card, colors());
        QCOMPARE(chip.has_value(), shown);
        if (chip) {
            QCOMPARE(chip->symbol, symbol);
            QCOMPARE(chip->text, text);
            QCOMPARE(chip->delta, std::optional{QStringLiteral("-4")});
            QCOMPARE(chip->tint, statusTint ? colors().red : colors().secondary);
        }
    }

    // However long the phrase and delta, the chip stays clear of the status label; only the
    // phrase gives way.
    void chipStaysClearOfTheStatusLabel() {
        // Covers every trend at a low, an in-range and a high value with a long delta, so both the
        // status label and the phrase vary in width.
        for (const GlucoseTrend trend : allGlucoseTrends) {
            for (const qint64 mgdl : {60, 120, 250}) {
                DropdownReadingCard card = cardFor(readingAged(60, mgdl, trend));
                card.deltaText = QStringLiteral("+12.5");
                const ReadingCardLayout l = layoutReadingCard(card, colors(), 272, 0);
                if (!l.chip) {
                    continue;
                }
                // The label width is measured with a 9.5-point bold font at 0.8 spacing, so this
                // check holds only while the card draws the status text with that same font.
                QFont font = uiFont(9.5, QFont::Bold);
                font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
                const double labelRight =
                    l.statusTextOrigin.x() + QFontMetricsF(font).horizontalAdvance(l.statusText);
                QVERIFY2(l.chipRect.left() >= labelRight, qPrintable(l.chip->text));
                // The chip is pinned to the right edge, 14 points in from the card's 272-point
                // width.
                QCOMPARE(l.chipRect.right(), 272.0 - 14);
                QCOMPARE(l.chip->delta, std::optional{QStringLiteral("+12.5")});
            }
        }
    }

    // An error that keeps a reading still maps to a reading model, carrying the failure's user
    // message. Only an error with no reading gives the error model.
    void modelFromDisplayState_data() {
        QTest::addColumn<GlucoseDisplayState>("state");
        QTest::addColumn<DropdownModel>("model");
        const GlucoseReading low = readingAged(60, 65);
        const DexcomError failure = DexcomError::sessionExpired();
        QTest::newRow("loaded") << GlucoseDisplayState::loaded(low)
                                << DropdownModel::forReading(low, GlucoseRangeStatus::belowLow);
        QTest::newRow("error with an earlier reading")
            << GlucoseDisplayState::error(failure, low)
            << DropdownModel::forReading(low, GlucoseRangeStatus::belowLow, failure.userMessage());
        QTest::newRow("error without") << GlucoseDisplayState::error(failure)
                                       << DropdownModel::forError(failure.userMessage());
        QTest::newRow("signed out")
            << GlucoseDisplayState::signedOut() << DropdownModel::signedOut();
        QTest::newRow("loading") << GlucoseDisplayState::loading() << DropdownModel::loading();
    }
    void modelFromDisplayState() {
        QFETCH(GlucoseDisplayState, state);
        QFETCH(DropdownModel, model);
        QCOMPARE(DropdownModel::fromDisplayState(state, standardRange), model);
    }

    // Which parts a content shows: the snooze banner only while snoozed, the time-in-range card
    // only under a reading with statistics, the snooze menu only with alerts on and no snooze.
    void panelParts_data() {
        // Each row names the main card expected by its objectName, plus whether the snooze banner,
        // the time-in-range card and the snooze menu exist and whether refresh is enabled.
        QTest::addColumn<DropdownContent>("content");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<bool>("timeInRange");
        QTest::addColumn<bool>("snoozeMenu");
        QTest::addColumn<bool>("refreshEnabled");

        const DropdownContent reading = readingContent();
        QTest::newRow("reading") << reading << QStringLiteral("readingCard") << false << true
                                 << true << true;
        DropdownContent noStats = reading;
        noStats.tirStats.reset();
        QTest::newRow("reading without statistics")
            << noStats << QStringLiteral("readingCard") << false << false << true << true;
        DropdownContent alertsOff = reading;
        alertsOff.alertsEnabled = false;
        QTest::newRow("alerts off")
            << alertsOff << QStringLiteral("readingCard") << false << true << false << true;
        DropdownContent snoozed = reading;
        snoozed.snoozedUntil = addSeconds(now, 1800);
        QTest::newRow("snoozed") << snoozed << QStringLiteral("readingCard") << true << true
                                 << false << true;
        DropdownContent error = reading;
        error.model = DropdownModel::forError(QStringLiteral("Network error: offline"));
        QTest::newRow("error: statistics are not shown")
            << error << QStringLiteral("errorCard") << false << false << true << true;
        DropdownContent signedOut = reading;
        signedOut.model = DropdownModel::signedOut();
        signedOut.refreshDisabled = true;
        QTest::newRow("signed out")
            << signedOut << QStringLiteral("signedOutCard") << false << false << true << false;
        DropdownContent loading = reading;
        loading.model = DropdownModel::loading();
        QTest::newRow("loading") << loading << QStringLiteral("loadingCard") << false << false
                                 << true << true;
    }
    void panelParts() {
        QFETCH(DropdownContent, content);
        QFETCH(QString, card);
        QFETCH(bool, banner);
        QFETCH(bool, timeInRange);
        QFETCH(bool, snoozeMenu);
        QFETCH(bool, refreshEnabled);
        DropdownContentView view;
        // The second argument is left empty because nothing in this test is clicked.
        view.setContent(content, {});
        QCOMPARE(view.width(), 304);
        QVERIFY(view.mainCard() != nullptr);
        QCOMPARE(view.mainCard()->objectName(), card);
        QCOMPARE(view.snoozeBanner() != nullptr, banner);
        QCOMPARE(view.timeInRangeCard() != nullptr, timeInRange);
        QCOMPARE(view.footer()->snoozeMenu() != nullptr, snoozeMenu);
        QCOMPARE(view.footer()->refreshButton()->isEnabled(), refreshEnabled);

        // A column: 16 points of padding, 12 between the parts, all 272 wide.
        QList<QWidget*> parts{view.findChild<QWidget*>(QStringLiteral("header"))};
        for (QWidget* w : {view.snoozeBanner(), view.mainCard(), view.timeInRangeCard(),
                           static_cast<QWidget*>(view.footer())}) {
            if (w != nullptr) {
                parts.append(w);
            }
        }
        QCOMPARE(parts.first()->y(), 16);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QCOMPARE(parts[i]->x(), 16);
            QCOMPARE(parts[i]->width(), 272);
            if (i > 0) {
                QCOMPARE(parts[i]->y(), parts[i - 1]->y() + parts[i - 1]->height() + 12);
            }
        }
        // The panel ends 16 points below its last part, matching the top padding.
        QCOMPARE(view.height(), parts.last()->y() + parts.last()->height() + 16);
    }

    // Hovering tints an enabled button's background only.
    void hoverBackgroundOnlyWhenEnabled() {
        // Renders a fresh button into a transparent image for each combination, so pixels can be
        // compared without a shown window.
        const auto draw = [](bool enabled, bool hovered) {
            DropdownActionButton button(QStringLiteral("arrow.clockwise"),
                                        QStringLiteral("Refresh"), QColor(0, 0, 255),
                                        QColor(128, 128, 128));
            button.setEnabled(enabled);
            button.setHovered(hovered);
            QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage plain = draw(true, false);
        const QImage hovered = draw(true, true);
        QVERIFY(plain != hovered);
        // A corner pixel: inside the rounded background, clear of the icon and the label.
        const QPoint inside(4, hovered.height() / 2);
        QCOMPARE(qAlpha(plain.pixel(inside)), 0);
        QVERIFY(qAlpha(hovered.pixel(inside)) > 0);
        // A disabled button must draw the same whether hovered or not.
        QCOMPARE(draw(false, true), draw(false, false));
    }

    void snoozeBannerShowsTheEndInTheGivenZone() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // 1 800 000 000 s is 2027-01-15 08:00 UTC.
        const Instant until = instantFromUnixSeconds(1'800'000'000);
        QCOMPARE(snoozeBannerText(until, QTimeZone::utc()),
                 QStringLiteral("Alerts snoozed until 8:00 AM"));
        // Asia/Tokyo is nine hours ahead of UTC, so the same instant shows as 5:00 PM.
        QCOMPARE(snoozeBannerText(until, QTimeZone(QByteArrayLiteral("Asia/Tokyo"))),
                 QStringLiteral("Alerts snoozed until 5:00 PM"));
        // A locale whose short format has seconds still shows minutes only.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(snoozeBannerText(until, QTimeZone::utc()),
                 QStringLiteral("Alerts snoozed until 08:00"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(snoozeBannerText(until, QTimeZone::utc()),
                 QStringLiteral("Alerts snoozed until 08:00"));
        // Restores the US English default so later tests in the same run see the locale they
        // expect.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

// The panel tests build and render widgets, so they need a full application rather than the
// GUI-less main.
QTEST_MAIN(DropdownLayoutTest)
#include "DropdownLayoutTest.moc"
