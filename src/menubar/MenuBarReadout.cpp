/*
 * Keeps the ReadoutState of one GlucoseController current and renders images from it. Controller
 * signals, including each finished refresh, call recompute, which rebuilds the state at the
 * clock's time and emits changed only when it differs. Application palette changes reach the event
 * filter and replace the colours unless setColors has been called. image, trayGlyph and trayIcon
 * all render from the cached state and colours.
 */
#include "MenuBarReadout.h"

#include "GlucoseController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>

namespace dorvelle {

MenuBarReadout::MenuBarReadout(GlucoseController& controller, std::shared_ptr<const Clock> clock,
                               QObject* parent)
    : QObject(parent)
    , _controller(&controller)
    , _clock(std::move(clock))
    , _colors(ThemeColors::current()) {
    using C = GlucoseController;
    // Every property the readout reads, and each finished refresh (ages move on with time).
    for (const auto signal :
         {&C::stateChanged, &C::unitChanged, &C::lowThresholdMgdlChanged,
          &C::highThresholdMgdlChanged, &C::historyChanged, &C::showTrendArrowChanged,
          &C::showDeltaChanged, &C::showMiniGraphChanged, &C::menuBarColorModeChanged,
          &C::menuBarFontSizeChanged, &C::lastRefreshAtChanged}) {
        connect(&controller, signal, this, &MenuBarReadout::recompute);
    }
    // Without an application instance no palette change is ever seen.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
    _state = readoutState(controller, _clock->now());
    _glyphKey = dorvelle::glyphKey(_state);
}

void MenuBarReadout::recompute() {
    // The QPointer turns null once the controller is destroyed; the readout then keeps its last
    // state.
    if (!_controller) {
        return;
    }
    ReadoutState next = readoutState(*_controller, _clock->now());
    if (next == _state) {
        return;
    }
    _state = std::move(next);
    _glyphKey = dorvelle::glyphKey(_state);
    Q_EMIT changed();
}

void MenuBarReadout::setColors(const ThemeColors& colors) {
    // Set before the comparison, so handing in the current colours also stops the palette from
    // being followed.
    _colorsSetByHand = true;
    if (colors == _colors) {
        return;
    }
    _colors = colors;
    Q_EMIT changed();
}

bool MenuBarReadout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp && !_colorsSetByHand) {
        ThemeColors next = ThemeColors::current();
        if (next != _colors) {
            _colors = std::move(next);
            Q_EMIT changed();
        }
    }
    // The event is passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

QImage MenuBarReadout::image(qreal dpr) const {
    return renderReadout(_state, dpr, _colors);
}

QImage MenuBarReadout::trayGlyph(int side, qreal dpr) const {
    return makeTrayGlyph(_state, side, dpr, _colors);
}

QIcon MenuBarReadout::trayIcon() const {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        // Each pixmap is rendered at ratio 1, so the icon holds one pixmap per side.
        icon.addPixmap(QPixmap::fromImage(makeTrayGlyph(_state, side, 1.0, _colors)));
    }
    return icon;
}

} // namespace dorvelle
