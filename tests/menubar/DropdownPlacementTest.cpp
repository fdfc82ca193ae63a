// Where the dropdown opens: centred under the item, kept 8 px inside the usable screen area
// (the left edge winning), below a top panel or above a bottom one.
#include "DropdownPlacement.h"

#include <QTest>

using namespace dorvelle;

class DropdownPlacementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placement_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("dropdown");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");

        // A 1920×1080 screen with a 30 px panel at the top.
        const QRect topPanel(0, 30, 1920, 1050);
        const QSize panel(304, 400);
        QTest::newRow("centred under the item")
            << QRect(1000, 0, 24, 30) << panel << topPanel << QPoint(860, 34);
        QTest::newRow("near the right edge")
            << QRect(1900, 0, 20, 30) << panel << topPanel << QPoint(1920 - 304 - 8, 34);
        QTest::newRow("exactly 8 px from the right edge")
            << QRect(1608 + 152 - 12, 0, 24, 30) << panel << topPanel << QPoint(1608, 34);
        QTest::newRow("near the left edge")
            << QRect(0, 0, 20, 30) << panel << topPanel << QPoint(8, 34);
        QTest::newRow("wider than the screen allows: left edge wins")
            << QRect(900, 0, 20, 30) << QSize(1910, 400) << topPanel << QPoint(8, 34);
        // A host that gives only the clicked point, inside the panel.
        QTest::newRow("clicked point")
            << QRect(500, 12, 0, 0) << panel << topPanel << QPoint(348, 30);
        QTest::newRow("panel at the bottom: opens above")
            << QRect(1000, 1050, 24, 30) << panel << QRect(0, 0, 1920, 1050)
            << QPoint(860, 1050 - 4 - 400);
        QTest::newRow("second screen to the right")
            << QRect(3190, 0, 10, 24) << panel << QRect(1920, 24, 1280, 1000)
            << QPoint(1920 + 1280 - 304 - 8, 28);
        QTest::newRow("screen left of the primary")
            << QRect(-1270, 0, 20, 24) << panel << QRect(-1280, 24, 1280, 1000)
            << QPoint(-1280 + 8, 28);
        QTest::newRow("taller than the space below: top edge wins")
            << QRect(400, 0, 20, 30) << QSize(304, 600) << QRect(0, 30, 800, 570)
            << QPoint(258, 30);
    }
    void placement() {
        QFETCH(QRect, anchor);
        QFETCH(QSize, dropdown);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        QCOMPARE(recentre(anchor, dropdown, available), expected);
    }
};

QTEST_GUILESS_MAIN(DropdownPlacementTest)
#include "DropdownPlacementTest.moc"
