#pragma once

#include <QFont>

namespace dorvelle {

// Sizes in the interface are layout points: device-independent pixels, the unit of every other
// length in the drawn surfaces. Qt sizes fonts in typographic points scaled by the screen's
// logical DPI, so a 12-point font would be drawn larger than 12 layout points wherever that
// DPI is not 72.

// The application font's family at `points` layout points and the given weight.
QFont uiFont(qreal points, QFont::Weight weight = QFont::Normal);

// The same size conversion for any font.
void setLayoutPointSize(QFont& font, qreal points);

} // namespace dorvelle
