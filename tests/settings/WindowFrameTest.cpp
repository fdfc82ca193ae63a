// Where a kept settings window frame goes on the screens of this session.

#include "WindowFrame.h"

#include <QTest>

using namespace dorvelle;

// Covers fittedWindowFrame, which moves and resizes a kept frame into the visible area, and the
// text form a frame is kept in.
class WindowFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The minimum size used is 814 by 440. Off the right edge: x 2500 moves to 1920 - 840 = 1080
    // so the right edges meet, y and size kept. Too large: shrunk to 1920 by 1080 at the area's
    // origin. An area below the minimum still gets 814 by 440 at its top left, overhanging it.
    void keptFramesAreFittedIntoTheVisibleArea_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("fitted");
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("inside: unchanged")
            << QRect(100, 100, 840, 560) << screen << QRect(100, 100, 840, 560);
        QTest::newRow("too narrow: widened in place")
            << QRect(100, 100, 500, 560) << screen << QRect(100, 100, 814, 560);
        QTest::newRow("too low: raised to the minimum height")
            << QRect(100, 100, 840, 200) << screen << QRect(100, 100, 840, 440);
        QTest::newRow("off the right edge (display removed)")
            << QRect(2500, 300, 840, 560) << screen << QRect(1080, 300, 840, 560);
        QTest::newRow("above and left of the area")
            << QRect(-400, -50, 840, 560) << QRect(0, 30, 1920, 1050) << QRect(0, 30, 840, 560);
        QTest::newRow("larger than the area: shrunk to it")
            << QRect(50, 50, 2400, 1400) << screen << QRect(0, 0, 1920, 1080);
        QTest::newRow("area smaller than the minimum: never below it")
            << QRect(300, 300, 840, 560) << QRect(0, 0, 800, 400) << QRect(0, 0, 814, 440);
        QTest::newRow("second screen to the left")
            << QRect(-3000, 200, 840, 560) << QRect(-1920, 0, 1920, 1080)
            << QRect(-1920, 200, 840, 560);
    }
    void keptFramesAreFittedIntoTheVisibleArea() {
        QFETCH(QRect, frame);
        QFETCH(QRect, visible);
        QFETCH(QRect, fitted);
        QCOMPARE(fittedWindowFrame(frame, visible, QSize(814, 440)), fitted);
    }

    // windowFrameText output must read back to the same rectangle, negative origin included; fewer
    // than four numbers, non-numbers, or a zero or negative width reads as no frame.
    void keptFramesReadBackOrNotAtAll_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("written by us")
            << windowFrameText(QRect(-5, 7, 900, 600)) << QRect(-5, 7, 900, 600);
        QTest::newRow("three numbers") << QStringLiteral("1,2,3") << QRect();
        QTest::newRow("words") << QStringLiteral("a,b,c,d") << QRect();
        QTest::newRow("empty size") << QStringLiteral("0,0,0,600") << QRect();
        QTest::newRow("negative size") << QStringLiteral("0,0,-840,600") << QRect();
    }
    void keptFramesReadBackOrNotAtAll() {
        QFETCH(QString, text);
        QFETCH(QRect, frame);
        // value_or(QRect()) turns "no frame" into a null rectangle so one column covers both
        // outcomes.
        QCOMPARE(windowFrameFromText(text).value_or(QRect()), frame);
    }
};

QTEST_MAIN(WindowFrameTest)
#include "WindowFrameTest.moc"
