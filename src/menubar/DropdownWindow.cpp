/*
 * Runs the frameless tool window that opens under an anchor rectangle and closes on a plain
 * Escape, on loss of activation or on a second toggle. openAt sizes and places the window,
 * installs an application-wide event filter for Escape, then shows and activates it. hideEvent
 * removes that filter and emits closed, whatever hid the window. A close by focus loss stamps
 * _closedByFocusLossAt with the monotonic clock, so toggleAt can ignore the tray click that caused
 * that loss.
 */
#include "DropdownWindow.h"

#include "DropdownPlacement.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace dorvelle {

DropdownWindow::DropdownWindow(MonotonicClock clock, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , _clock(clock ? std::move(clock) : [] { return QDeadlineTimer::current().deadline(); }) {
    setWindowTitle(QStringLiteral("Dorvelle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

DropdownWindow::~DropdownWindow() {
    qApp->removeEventFilter(this);
}

void DropdownWindow::setContent(QWidget* content) {
    if (_content) {
        _content->deleteLater();
    }
    _content = content;
    if (content) {
        layout()->addWidget(content);
    }
}

void DropdownWindow::toggleAt(const QRect& anchor) {
    if (isVisible()) {
        dismiss();
        return;
    }
    // Taking the stamp clears it on every toggle, so the guard swallows at most one click.
    // Example: focus lost at 1000 ms, a toggle at 1200 does nothing (200 < 300), and the next
    // toggle opens.
    const auto closedAt = std::exchange(_closedByFocusLossAt, std::nullopt);
    if (closedAt && _clock() - *closedAt < reopenGuardMs) {
        // The press on the item took the focus and closed the window: this is that same click.
        return;
    }
    openAt(anchor);
}

QPoint DropdownWindow::placementFor(const QRect& anchor) const {
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    // The size is never smaller than the minimum size hint, even if sizeHint asks for less.
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    if (!screen) {
        // With no screen at all, the window's corner goes to the anchor's bottom-left, without any
        // adjustment to a screen.
        return anchor.bottomLeft();
    }
    return recentre(anchor, size, screen->availableGeometry());
}

void DropdownWindow::openAt(const QRect& anchor) {
    _closedByFocusLossAt.reset();
    adjustSize();
    move(placementFor(anchor));
    // The filter sees key presses of the whole application while the window is open; hideEvent
    // removes it again.
    qApp->installEventFilter(this);
    show();
    raise();
    activateWindow();
    Q_EMIT opened();
}

bool DropdownWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only key presses aimed at widgets inside this window are looked at; other windows keep their
    // keys.
    if (!widget || widget->window() != this) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    constexpr auto modifiers =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key->key() == Qt::Key_Escape && !(key->modifiers() & modifiers)) {
        dismiss();
        return true; // swallowed: nothing behind the window sees it
    }
    return false;
}

void DropdownWindow::dismiss() {
    hide();
    // Hiding the active window deactivates it, which is no focus lost to another window.
    _closedByFocusLossAt.reset();
}

void DropdownWindow::releaseNativeWindow() {
    // A widget whose native window was never created has nothing to give back.
    if (!isVisible() && testAttribute(Qt::WA_WState_Created)) {
        destroy();
    }
}

void DropdownWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Activation lost while still visible means another window took the focus; the stamp is taken
    // before hide so that toggleAt sees it.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        _closedByFocusLossAt = _clock();
        hide();
    }
}

void DropdownWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
    Q_EMIT closed();
}

} // namespace dorvelle
