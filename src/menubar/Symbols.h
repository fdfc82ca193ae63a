#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

class QPainter;

namespace dorvelle {

// Icons are named with dotted symbol names ("drop.fill", "arrow.up.right") and drawn from the
// Material Icons font that Debian ships (fonts-material-design-icons-iconfont).
struct SymbolGlyph {
    QStringView name;
    char16_t codepoint = 0;
};

// Every symbol name the interface knows, in name order.
std::span<const SymbolGlyph> allSymbols();

// The glyph for a symbol name; absent for a name that is not in allSymbols().
std::optional<QChar> symbolGlyph(QStringView name);

// The icon font family; loads the font file on first use when fontconfig does not list it.
QString symbolFontFamily();

// The icon font sized so that a glyph is about as tall as text of `pointSize` (layout points,
// see uiFont in Typography.h). The font has one weight; heavier weights are synthesised.
QFont symbolFont(qreal pointSize, QFont::Weight weight = QFont::Normal);

// Draws the symbol centred in box, as large as fits. False (and nothing drawn) for an unknown
// name.
bool drawSymbol(QPainter& painter, const QRectF& box, QStringView name, const QColor& color);

// The symbol at `pointSize` in a transparent square image of that many points (times dpr
// pixels). A null image for an unknown name.
QImage renderSymbol(QStringView name, qreal pointSize, const QColor& color, qreal dpr = 1.0);

} // namespace dorvelle
