#include "Typography.h"

#include <QGuiApplication>
#include <QScreen>

namespace dorvelle {

namespace {

// The DPI Qt turns font points into pixels with on images and widgets of the primary screen.
qreal fontDpi() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->logicalDotsPerInchY();
    }
    return 96;
}

} // namespace

void setLayoutPointSize(QFont& font, qreal points) {
    font.setPointSizeF(points * 72.0 / fontDpi());
}

QFont uiFont(qreal points, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    setLayoutPointSize(font, points);
    font.setWeight(weight);
    return font;
}

} // namespace dorvelle
