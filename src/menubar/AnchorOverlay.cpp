/*
 * Owns at most one parentless overlay window. The window is created on the first rectangle, moved
 * and shown on each later one, and deleted when the rectangle goes away.
 */
#include "AnchorOverlay.h"

namespace dorvelle {

AnchorOverlay::AnchorOverlay(QObject* parent)
    : QObject(parent) {}

AnchorOverlay::~AnchorOverlay() {
    delete _window;
}

void AnchorOverlay::setRect(const std::optional<QRectF>& rect) {
    if (!rect) {
        // _window is a QPointer, so it becomes null and the next rectangle builds a new window.
        delete _window;
        return;
    }
    if (!_window) {
        // A top-level window: owned here, not by a parent widget.
        _window =
            new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                     Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                                     Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        _window->setAttribute(Qt::WA_TranslucentBackground);
        _window->setAttribute(Qt::WA_ShowWithoutActivating);
        _window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
        _window->setWindowTitle(QStringLiteral("Dorvelle"));
    }
    // toAlignedRect rounds outward, so the window covers every fractional edge.
    _window->setGeometry(rect->toAlignedRect());
    _window->show();
}

} // namespace dorvelle
