/*
 * Draws one settings or sidebar tile: a rounded square filled with a colour, with a white symbol
 * centred in it. fillColor picks the fill anew at each paint. The system accent wins when the tile
 * follows the accent and the icon-style preference asks for it. Otherwise a named tint is resolved
 * against the current palette, and failing that the plain colour is used; the chosen colour is
 * then blended toward grey. The tile repaints when the icon-style preference or the palette
 * changes.
 */
#include "SymbolTile.h"

#include "SidebarIconStyle.h"
#include "Symbols.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace dorvelle {

namespace {

QColor blended(const QColor& color, qreal towardGrey) {
    if (towardGrey <= 0) {
        return color;
    }
    const QColor rgb = color.toRgb();
    const auto mix = [towardGrey](float channel) {
        return static_cast<float>(channel * (1 - towardGrey) + 0.4 * towardGrey);
    };
    return QColor::fromRgbF(mix(rgb.redF()), mix(rgb.greenF()), mix(rgb.blueF()), rgb.alphaF());
}

} // namespace

SymbolTile::SymbolTile(QString symbol, QColor tint, Style style, bool followsAccent,
                       QWidget* parent)
    : QWidget(parent)
    , _symbol(std::move(symbol))
    , _color(tint)
    , _style(style)
    , _followsAccent(followsAccent) {
    setFixedSize(_style.side, _style.side);
    // Using this tile as the context ends the connection when the tile is destroyed.
    connect(&SidebarIconStyle::instance(), &SidebarIconStyle::changed, this, [this] { update(); });
}

// Delegates with an invalid QColor. The named tint, set afterwards, takes precedence in fillColor.
SymbolTile::SymbolTile(QString symbol, TileTint tint, Style style, bool followsAccent,
                       QWidget* parent)
    : SymbolTile(std::move(symbol), QColor(), style, followsAccent, parent) {
    _named = tint;
}

void SymbolTile::setTint(QColor tint) {
    // Cleared because fillColor prefers a named tint over _color.
    _named.reset();
    _color = tint;
    update();
}

void SymbolTile::setTint(TileTint tint) {
    _named = tint;
    update();
}

QColor SymbolTile::fillColor() const {
    QColor base;
    // The accent is checked first, so it overrides either kind of tint while the preference is on.
    if (_followsAccent && SidebarIconStyle::instance().useAccent()) {
        base = systemAccentColor(palette());
    } else if (_named) {
        base = tileColor(*_named, appearanceOf(palette()));
    } else {
        base = _color;
    }
    return blended(base, _style.greyBlend);
}

void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath path;
    path.addRoundedRect(square, _style.cornerRadius, _style.cornerRadius);
    painter.fillPath(path, fillColor());
    const qreal box = _style.symbolBox;
    // Centres the symbol square: with the row style (side 22, box 13) it spans 4.5 to 17.5 on each
    // axis.
    drawSymbol(painter,
               QRectF(square.center().x() - box / 2, square.center().y() - box / 2, box, box),
               _symbol, Qt::white);
}

// Named and accent colours are read from the palette at paint time, so a palette change only needs
// a repaint.
void SymbolTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ApplicationPaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace dorvelle
