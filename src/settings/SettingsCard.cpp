/*
 * Draws the card's rounded background, shadow and border itself, and stacks its rows inside
 * 22-point side margins. The background is inset 6 points from the widget's bounds to leave room
 * for the shadow. Over it, a hairline is drawn under every visible row but the last.
 */
#include "SettingsCard.h"

#include "SettingsColors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace dorvelle {

SettingsCard::SettingsCard(QWidget* parent)
    : QWidget(parent)
    , _rowStack(new QVBoxLayout(this)) {
    _rowStack->setSpacing(0);
    _rowStack->setContentsMargins(22, 14, 22, 14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void SettingsCard::addRow(QWidget* row) {
    _rowStack->addWidget(row);
}

void SettingsCard::paintEvent(QPaintEvent*) {
    const SettingsColors colors = SettingsColors::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(6, 6, -6, -6);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    // Shadow: black at 12%, softened over a few rings, one point down.
    for (int ring = 4; ring >= 1; --ring) {
        QPainterPath blur;
        const qreal spread = ring * 0.75;
        blur.addRoundedRect(card.translated(0, 1).adjusted(-spread, -spread, spread, spread),
                            12 + spread, 12 + spread);
        painter.fillPath(blur, QColor(0, 0, 0, 31 / (ring + 1)));
    }
    painter.fillPath(shape, colors.controlBackground);
    painter.setPen(QPen(colors.separator, 1));
    painter.drawPath(shape);

    QList<QWidget*> rows;
    for (int i = 0; i < _rowStack->count(); ++i) {
        QWidget* row = _rowStack->itemAt(i)->widget();
        // Hidden rows are skipped, so no hairline is drawn for them.
        if (row && row->isVisible()) {
            rows.append(row);
        }
    }
    if (rows.size() < 2) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colors.separator, 0.5));
    for (int i = 0; i + 1 < rows.size(); ++i) {
        // The line goes one pixel below the row's bottom, rounded to a whole pixel and offset by
        // 0.25 with antialiasing off. It runs from the 22-point content inset to 6 points short of
        // the right edge, where the drawn background ends.
        const qreal y = std::round(rows[i]->geometry().bottom() + 1) + 0.25;
        painter.drawLine(QPointF(22, y), QPointF(width() - 6, y));
    }
}

} // namespace dorvelle
