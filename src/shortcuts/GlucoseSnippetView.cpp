/*
 * Builds the widget for a glucose snippet and can draw it into an image. GlucoseSnippetView places
 * one child card, inset by `padding`, on a background washed with the accent colour. The card is
 * the dropdown's reading card with a one-hour graph when a reading exists, and
 * GlucoseSnippetEmptyCard otherwise. Each card fixes its own size, and the view takes its height
 * from the card. renderGlucoseSnippet builds such a view off screen and renders it together with
 * its children.
 */
#include "GlucoseSnippetView.h"

#include "DropdownReadingCard.h"
#include "Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace dorvelle {

namespace {

QFont headingFont() {
    return panelFont(14, QFont::DemiBold);
}
QFont lineFont() {
    return panelFont(11, QFont::Normal);
}
constexpr double personSize = 20;
constexpr double personGap = 10;
const QString emptyLine = QStringLiteral("Open Dorvelle and sign in to your Dexcom account.");

// Text starts after the left padding, the icon and the gap, and also stops short of the right
// padding.
double textWidthFor(double cardWidth) {
    return cardWidth - 2 * cardPadding - personSize - personGap;
}

// Measures the wrapped height of the empty-state line within `width`. The 1e6 bound leaves the
// height unconstrained, so the measurement is never cut short.
double lineHeight(double width) {
    return QFontMetricsF(lineFont())
        .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, emptyLine)
        .height();
}

} // namespace

GlucoseSnippetEmptyCard::GlucoseSnippetEmptyCard(const PanelColors& colors, double width,
                                                 QWidget* parent)
    : QWidget(parent)
    , _colors(colors) {
    // The row is as tall as the icon or as the heading plus the wrapped line, whichever is larger.
    // The widget then adds padding above and below and rounds up to whole pixels.
    _rowHeight = std::max(personSize,
                          QFontMetricsF(headingFont()).height() + lineHeight(textWidthFor(width)));
    setFixedSize(static_cast<int>(width),
                 static_cast<int>(std::ceil(_rowHeight + 2 * cardPadding)));
}

void GlucoseSnippetEmptyCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintCardBackground(p, QRectF(rect()), Qt::transparent, _colors);
    const double y0 = cardPadding;
    drawSymbol(p, QRectF(cardPadding, y0 + (_rowHeight - personSize) / 2, personSize, personSize),
               u"person.crop.circle.badge.plus", _colors.accent);
    const double x = cardPadding + personSize + personGap;
    const QFontMetricsF heading(headingFont());
    const double textWidth = textWidthFor(width());
    // Centres the heading and the wrapped line vertically in the row, using the same measurements
    // as the constructor.
    const double top = y0 + (_rowHeight - heading.height() - lineHeight(textWidth)) / 2;
    drawTextAt(p, x, top + heading.ascent(), QStringLiteral("No recent reading"), headingFont(),
               _colors.primary);
    p.setFont(lineFont());
    p.setPen(_colors.secondary);
    p.drawText(QRectF(x, top + heading.height(), textWidth, 1e4),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, emptyLine);
}

GlucoseSnippetView::GlucoseSnippetView(const GlucoseSnippet& snippet, const ThemeColors& colors,
                                       QWidget* parent)
    : QWidget(parent)
    , _colors(PanelColors::from(colors, snippet.accent)) {
    // The card spans the view minus the padding on both sides: 304 - 2 × 16 = 272.
    const double cardWidth = snippetWidth - 2 * padding;
    if (snippet.reading) {
        DropdownReadingCard card;
        card.reading = *snippet.reading;
        card.status = snippet.status;
        card.unit = snippet.unit;
        card.mode = snippet.mode;
        card.accent = snippet.accent;
        card.now = snippet.now;
        card.graphHours = 1;
        card.range = snippet.range;
        _card = new DropdownReadingCardView(card, _colors, cardWidth, this);
    } else {
        _card = new GlucoseSnippetEmptyCard(_colors, cardWidth, this);
    }
    _card->move(static_cast<int>(padding), static_cast<int>(padding));
    // The view is as tall as the card plus the padding above and below, so the empty card gives a
    // shorter snippet than the reading card.
    setFixedSize(snippetWidth, _card->height() + static_cast<int>(2 * padding));
}

void GlucoseSnippetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(rect());
    p.fillRect(all, _colors.windowBackground);
    QLinearGradient wash(all.topLeft(), all.bottomRight());
    wash.setColorAt(0, withOpacity(_colors.accent, 0.10));
    wash.setColorAt(0.5, withOpacity(_colors.accent, 0.025));
    wash.setColorAt(1, withOpacity(_colors.accent, 0));
    p.fillRect(all, wash);
    // Only the reading card casts a shadow. The empty card draws its own background with a
    // transparent fill.
    if (qobject_cast<DropdownReadingCardView*>(_card) != nullptr) {
        paintSoftShadow(p, cardShadow(QRectF(_card->geometry()), _colors.accent));
    }
}

QImage renderGlucoseSnippet(const GlucoseSnippet& snippet, const ThemeColors& colors, qreal dpr) {
    GlucoseSnippetView view(snippet, colors);
    // The image is sized in device pixels (dpr 2 gives 608 px across). Setting the ratio lets the
    // widgets paint in logical units.
    QImage image(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace dorvelle
