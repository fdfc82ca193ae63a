// The window that marks where the menu-bar manager draws the readout, offscreen.
#include "AnchorOverlay.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace dorvelle;

class AnchorOverlayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsTheRectangle() {
        AnchorOverlay overlay;
        QCOMPARE(overlay.window(), nullptr);

        overlay.setRect(QRectF(1200, 4, 64, 22));
        QWidget* const window = overlay.window();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QCOMPARE(window->geometry(), QRect(1200, 4, 64, 22));
        // Clicks go through to whatever lies under it (the manager's own drawing), it never
        // takes focus from the app in front, and nothing of it is seen.
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTransparentForInput));
        QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(window->isWindow());

        // A moved rectangle moves the same window.
        overlay.setRect(QRectF(10.4, 0, 40.2, 22));
        QCOMPARE(overlay.window(), window);
        QCOMPARE(window->geometry(), QRect(10, 0, 41, 22));

        // No rectangle: the window is gone, not just hidden.
        QSignalSpy destroyed(window, &QObject::destroyed);
        overlay.setRect(std::nullopt);
        QCOMPARE(destroyed.count(), 1);
        QCOMPARE(overlay.window(), nullptr);
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }
};

QTEST_MAIN(AnchorOverlayTest)
#include "AnchorOverlayTest.moc"
