/*
 * Draws a horizontal row of accent swatches and lets the user pick one with the mouse or the arrow
 * keys. All geometry goes through swatchRect, which places a swatch by its position in _accents,
 * so painting, hit testing and the size hint agree. choose is the one path from user input that
 * changes the selection and emits selected; setSelectedAccent only repaints.
 */
#include "AccentSwatchRow.h"

#include "SettingsColors.h"
#include "Symbols.h"
#include "ThemeColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace dorvelle {

AccentSwatchRow::AccentSwatchRow(DropdownAccent selected, QWidget* parent)
    : QWidget(parent)
    , _accents(allDropdownAccents.begin(), allDropdownAccents.end())
    , _selected(selected) {
    // StrongFocus lets the row take focus by tab or click, which the arrow-key handling needs.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Accent color"));
}

void AccentSwatchRow::setSelectedAccent(DropdownAccent accent) {
    _selected = accent;
    update();
}

QRect AccentSwatchRow::swatchRect(DropdownAccent accent) const {
    // An accent missing from _accents gives an index equal to the list size.
    const auto it = std::find(_accents.begin(), _accents.end(), accent);
    const int index = static_cast<int>(it - _accents.begin());
    // For example, the third accent (index 2) starts at x = 3 + 2 * 30 = 63. The top offset of 3
    // leaves room for the selection ring.
    return {leading + index * (diameter + gap), 3, diameter, diameter};
}

QSize AccentSwatchRow::sizeHint() const {
    const int count = static_cast<int>(_accents.size());
    // For example, six accents give a width of 6 + 120 + 50 = 176 and a height of 26.
    return {leading * 2 + count * diameter + (count - 1) * gap, diameter + 6};
}

void AccentSwatchRow::paintEvent(QPaintEvent*) {
    const ThemeColors theme = ThemeColors::fromPalette(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const DropdownAccent accent : _accents) {
        const QRectF circle = swatchRect(accent);
        painter.setBrush(theme.resolve(accent));
        painter.setPen(QPen(withOpacity(theme.label, 0.14), 1));
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        if (accent == DropdownAccent::system) {
            const QPointF centre = circle.center();
            drawSymbol(painter, QRectF(centre.x() - 6, centre.y() - 6, 12, 12),
                       QStringLiteral("sparkles"), Qt::white);
        }
        if (accent == _selected) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(withOpacity(theme.label, 0.85), 2));
            // The ring is drawn ringPad + 1 = 3 points outside the swatch circle.
            const qreal out = ringPad + 1;
            painter.drawEllipse(circle.adjusted(-out, -out, out, out));
        }
    }
}

void AccentSwatchRow::mousePressEvent(QMouseEvent* event) {
    for (const DropdownAccent accent : _accents) {
        // Hits are tested against the swatch grown by ringPad on every side, so a click on the
        // ring still counts.
        if (swatchRect(accent)
                .adjusted(-ringPad, -ringPad, ringPad, ringPad)
                .contains(event->position().toPoint())) {
            choose(accent);
            return;
        }
    }
    // Clicks between or outside swatches go to the base class.
    QWidget::mousePressEvent(event);
}

void AccentSwatchRow::keyPressEvent(QKeyEvent* event) {
    const auto it = std::find(_accents.begin(), _accents.end(), _selected);
    // Left and Right step one swatch and stop at the ends without wrapping; any other key goes to
    // the base class.
    if (event->key() == Qt::Key_Right && it + 1 != _accents.end()) {
        choose(*(it + 1));
    } else if (event->key() == Qt::Key_Left && it != _accents.begin()) {
        choose(*(it - 1));
    } else {
        QWidget::keyPressEvent(event);
    }
}

void AccentSwatchRow::choose(DropdownAccent accent) {
    _selected = accent;
    update();
    // Emitted after the repaint is scheduled, even when the chosen accent was already selected.
    Q_EMIT selected(accent);
}

} // namespace dorvelle
