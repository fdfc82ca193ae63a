// The Current Glucose card: the dropdown's reading card without graph, delta or failure for a
// stored reading, the sign-in card without one, and the picture made of it.

#include "DropdownReadingCard.h"
#include "GlucoseSnippetView.h"

#include <QApplication>
#include <QTest>

using namespace dorvelle;

// Checks the snippet view's 304-pixel width with a 16-pixel margin around the card, and which card
// it shows depending on whether a reading is set.
class GlucoseSnippetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readingCard() {
        const Instant now = instantFromUnixSeconds(1'800'000'000);
        GlucoseSnippet snippet;
        // A 64 mg/dL reading taken 2000 s before now, shown in mmol/L, so the card should read 3.6
        // and LOW.
        snippet.reading = GlucoseReading{64, GlucoseTrend::singleDown, addSeconds(now, -2000)};
        snippet.status = GlucoseRangeStatus::belowLow;
        snippet.unit = GlucoseUnit::mmol;
        snippet.accent = QColor(0, 0, 255);
        snippet.now = now;
        const ThemeColors colors = ThemeColors::forAppearance(Appearance::light);
        GlucoseSnippetView view(snippet, colors);
        QCOMPARE(view.width(), 304);
        auto* card = qobject_cast<DropdownReadingCardView*>(view.card());
        QVERIFY(card != nullptr);
        // 272 is 304 less 16 on each side; the view's height is the card's own plus 32 for the top
        // and bottom margins.
        QCOMPARE(card->geometry(), QRect(16, 16, 272, card->height()));
        QCOMPARE(view.height(), card->height() + 32);
        const ReadingCardLayout& l = card->cardLayout();
        QCOMPARE(l.valueText, QStringLiteral("3.6"));
        QCOMPARE(l.statusText, QStringLiteral("LOW"));
        QVERIFY(!l.hasGraph);
        QVERIFY(card->graph() == nullptr);
        QVERIFY(!l.failureText.has_value());
        QVERIFY(l.chip.has_value());
        QCOMPARE(l.chip->delta, std::nullopt);
        // The reading's age still counts: 2000 s old shows the stale banner.
        QVERIFY(l.staleBanner.has_value());

        // Rendered at scale 2, the image has twice the view's pixels and carries the ratio, so it
        // draws at the view's size.
        const QImage image = renderGlucoseSnippet(snippet, colors, 2);
        QCOMPARE(image.size(), view.size() * 2);
        QCOMPARE(image.devicePixelRatio(), 2.0);
    }

    // With no reading, the empty card takes the reading card's place at the same width.
    void emptyCard() {
        GlucoseSnippet snippet;
        snippet.accent = QColor(0, 0, 255);
        const GlucoseSnippetView view(snippet, ThemeColors::forAppearance(Appearance::dark));
        QVERIFY(qobject_cast<GlucoseSnippetEmptyCard*>(view.card()) != nullptr);
        QVERIFY(view.findChildren<DropdownReadingCardView*>().isEmpty());
        QCOMPARE(view.width(), 304);
    }
};

QTEST_MAIN(GlucoseSnippetTest)
#include "GlucoseSnippetTest.moc"
