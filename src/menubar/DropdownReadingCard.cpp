/*
 * Lays out and paints the main reading card. layoutReadingCard is a pure pass that walks down the
 * card from the top padding, placing each row and adding columnSpacing after it. It returns every
 * rectangle, baseline and text in a ReadingCardLayout. The view computes this once in its
 * constructor, and paintEvent only draws from it. The graph is the only child widget: it is
 * created first so its size hint can feed the layout, then placed at graphRect. The optional rows
 * (chip, stale banner, graph and caption, failure line) take no space when absent.
 */
#include "DropdownReadingCard.h"

#include "MenuBarImage.h"
#include "SparklineView.h"
#include "StatusTexts.h"
#include "Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace dorvelle {

namespace {

// Vertical gap added after each row of the card; the gap after the last row is taken back at the
// end of the layout.
constexpr double columnSpacing = 10;

QFont statusFont() {
    return panelFont(9.5, QFont::Bold, 0.8);
}
QFont chipTextFont() {
    return panelFont(11, QFont::DemiBold);
}
QFont valueFont() {
    return panelFont(48, QFont::Bold);
}
QFont unitFont() {
    return panelFont(14, QFont::DemiBold);
}
QFont subtitleFont() {
    return panelFont(11, QFont::Medium);
}
QFont captionSizeFont() {
    return panelFont(10, QFont::Normal);
}
QFont graphCaptionFont() {
    return panelFont(8.5, QFont::Bold, 0.45);
}

constexpr double chipSymbolSize = 12;
constexpr double chipPadX = 8;
constexpr double chipPadY = 4;
constexpr double chipSpacing = 3;
constexpr double bannerSymbolSize = 12;
constexpr double captionSymbolSize = 10;

// Height of the text when word-wrapped to width. The 1e6 height only makes the box tall enough
// that nothing is cut off.
double wrappedHeight(const QFont& font, const QString& text, double width) {
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text)
        .height();
}

// Follows the chip's paint order: padding, symbol, then text and delta, each preceded by
// chipSpacing. A symbol-only chip is 8*2 + 12 = 28 px wide. This must stay in step with the chip
// drawing in paintEvent.
double chipWidth(const DropdownTrendChip& chip) {
    const QFontMetricsF fm(chipTextFont());
    double w = chipPadX * 2 + chipSymbolSize;
    if (!chip.text.isEmpty()) {
        w += chipSpacing + fm.horizontalAdvance(chip.text);
    }
    if (chip.delta) {
        w += chipSpacing + fm.horizontalAdvance(*chip.delta);
    }
    return std::ceil(w);
}

// Does not depend on the chip's contents, so the row height is known before the chip text is
// shortened.
double chipHeight() {
    const QFontMetricsF fm(chipTextFont());
    return std::ceil(chipPadY * 2 + std::max(chipSymbolSize, fm.height()));
}

} // namespace

// A trend with no symbol gives no chip at all, even when there is a delta text. The colour mode
// decides whether the chip takes the status colour or the secondary colour.
std::optional<DropdownTrendChip> DropdownTrendChip::forCard(const DropdownReadingCard& card,
                                                            const PanelColors& colors) {
    const auto symbol = symbolName(card.reading.trend);
    if (!symbol) {
        return std::nullopt;
    }
    const QColor tint = tintsArrow(card.mode) ? colors.status(card.status) : colors.secondary;
    return DropdownTrendChip{*symbol, trendChipText(card.reading.trend), card.deltaText, tint};
}

ReadingCardLayout layoutReadingCard(const DropdownReadingCard& card, const PanelColors& colors,
                                    double width, double graphHeight) {
    ReadingCardLayout l;
    l.width = width;
    // Content box: cardPadding in from each side. y is the running top of the next row.
    const double x0 = cardPadding;
    const double w = width - 2 * cardPadding;
    double y = cardPadding;

    // Status row: dot and label leading, chip trailing, centred on one line.
    const QFontMetricsF statusMetrics(statusFont());
    l.statusText = statusLabel(card.status);
    l.chip = DropdownTrendChip::forCard(card, colors);
    // The row is as tall as the taller of the status text and the chip; without a chip, only the
    // text counts.
    const double rowHeight = std::max(statusMetrics.height(), l.chip ? chipHeight() : 0.0);
    const double rowMid = y + rowHeight / 2;
    // A 6 px dot centred on the row, with the label starting 6 px after it.
    l.statusDot = QRectF(x0, rowMid - 3, 6, 6);
    l.statusTextOrigin =
        QPointF(x0 + 6 + 6, rowMid - statusMetrics.height() / 2 + statusMetrics.ascent());
    if (l.chip) {
        // The longest phrases with a delta ("Rate out of range +12") can reach the status label
        // at the narrow snippet width: the phrase gives way, never the label or the delta.
        const double labelRight =
            l.statusTextOrigin.x() + statusMetrics.horizontalAdvance(l.statusText);
        // Room left for the chip between the end of the label and the right edge, keeping an 8 px
        // gap.
        const double room = x0 + w - labelRight - 8;
        // Only the phrase is shortened. For example, a 150 px chip with 120 px of room has an
        // excess of 30, so the phrase is elided to fit its own advance minus 30.
        if (chipWidth(*l.chip) > room && !l.chip->text.isEmpty()) {
            const double excess = chipWidth(*l.chip) - room;
            const QFontMetricsF fm(chipTextFont());
            l.chip->text = fm.elidedText(l.chip->text, Qt::ElideRight,
                                         fm.horizontalAdvance(l.chip->text) - excess);
        }
        // Measured again after eliding. The chip is right-aligned to the content edge and centred
        // on the row.
        const double cw = chipWidth(*l.chip);
        const double ch = chipHeight();
        l.chipRect = QRectF(x0 + w - cw, rowMid - ch / 2, cw, ch);
    }
    y += rowHeight + columnSpacing;

    // Value row, first baselines aligned.
    const QFontMetricsF valueMetrics(valueFont());
    l.valueText = format(card.unit, card.reading.valueMgdl);
    l.unitText = label(card.unit);
    // Origins are baselines: top plus ascent. The unit shares the value's baseline and starts 6 px
    // after the value's advance.
    l.valueOrigin = QPointF(x0, y + valueMetrics.ascent());
    l.unitOrigin = QPointF(x0 + valueMetrics.horizontalAdvance(l.valueText) + 6, l.valueOrigin.y());
    y += valueMetrics.height() + columnSpacing;

    l.rangeBar = QRectF(x0, y, w, rangeBarHeight);
    // Segment widths and the marker are relative to the bar's box; paintEvent moves the marker by
    // the box's top-left corner.
    l.bar = rangeBarGeometry(card.reading.valueMgdl, card.range, w);
    y += rangeBarHeight + columnSpacing;

    // Age in seconds from the reading to card.now. The staleness level it gives sets the subtitle
    // colour in paintEvent.
    const double age = secondsBetween(card.reading.timestamp, card.now);
    l.staleness = stalenessLevel(age);
    l.subtitle = readingSubtitle(card.reading, card.now);
    const double subtitleHeight = wrappedHeight(subtitleFont(), l.subtitle, w);
    l.subtitleRect = QRectF(x0, y, w, subtitleHeight);
    y += subtitleHeight + columnSpacing;

    l.staleBanner = staleBannerText(card.reading, card.now);
    if (l.staleBanner) {
        // Banner text wraps in the width left beside the symbol and its 4 px gap. The row is never
        // shorter than the symbol.
        const double textWidth = w - bannerSymbolSize - 4;
        const double h =
            std::max(wrappedHeight(captionSizeFont(), *l.staleBanner, textWidth), bannerSymbolSize);
        l.staleBannerRect = QRectF(x0, y, w, h);
        y += h + columnSpacing;
    }

    // A line needs at least two points. The view's constructor uses the same test to create the
    // graph, so graphHeight and the graph widget agree.
    l.hasGraph = card.graphReadings.size() >= 2;
    if (l.hasGraph) {
        // The divider is 1 px, followed by normal spacing before the caption.
        l.dividerY = y;
        y += 1 + columnSpacing;
        const QFontMetricsF captionMetrics(graphCaptionFont());
        l.captionTitle = graphCaptionTitle(card.graphHours);
        l.captionTarget = targetText(card.range, card.unit);
        const double h = std::max(captionMetrics.height(), captionSymbolSize);
        l.captionRect = QRectF(x0, y, w, h);
        y += h + columnSpacing;
        l.graphRect = QRectF(x0, y, w, graphHeight);
        y += graphHeight + columnSpacing;
    }

    if (card.errorText) {
        // The error text gets a fixed prefix and wraps to the full content width.
        l.failureText = QStringLiteral("Last update failed: ") + *card.errorText;
        const double h = wrappedHeight(captionSizeFont(), *l.failureText, w);
        l.failureRect = QRectF(x0, y, w, h);
        y += h + columnSpacing;
    }

    // The last item has no spacing after it, only the card's padding.
    l.height = std::ceil(y - columnSpacing + cardPadding);
    return l;
}

DropdownReadingCardView::DropdownReadingCardView(DropdownReadingCard card,
                                                 const PanelColors& colors, double width,
                                                 QWidget* parent)
    : QWidget(parent)
    , _card(std::move(card))
    , _colors(colors) {
    // Stays 0 without a graph; the layout then never uses it.
    double graphHeight = 0;
    if (_card.graphReadings.size() >= 2) {
        auto* graph = new SparklineView(this);
        graph->setObjectName(QStringLiteral("graph"));
        graph->setColors(colors.theme);
        graph->setReadings(_card.graphReadings);
        graph->setRange(_card.range);
        graph->setCurrentStatus(_card.status);
        graph->setUnit(_card.unit);
        graph->setTimeZone(_card.timeZone);
        graphHeight = graph->sizeHint().height();
        _graph = graph;
    }
    _layout = layoutReadingCard(_card, _colors, width, graphHeight);
    setFixedSize(static_cast<int>(width), static_cast<int>(_layout.height));
    if (_graph) {
        // toAlignedRect rounds outwards to whole pixels so the graph covers its whole fractional
        // rectangle.
        _graph->setGeometry(_layout.graphRect.toAlignedRect());
    }
}

void DropdownReadingCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const ReadingCardLayout& l = _layout;
    // The card's accent both washes the background and colours its top-left edge.
    paintCardBackground(p, QRectF(0, 0, width(), height()), _card.accent, _colors);

    const QColor statusColor = _colors.status(_card.status);
    // A soft halo in the status colour at half opacity behind the dot.
    paintSoftShadow(p, {l.statusDot, 3, withOpacity(statusColor, 0.5), 3, 0});
    p.setPen(Qt::NoPen);
    p.setBrush(statusColor);
    p.drawEllipse(l.statusDot);
    drawTextAt(p, l.statusTextOrigin.x(), l.statusTextOrigin.y(), l.statusText, statusFont(),
               statusColor);

    if (l.chip) {
        const DropdownTrendChip& chip = *l.chip;
        const QRectF r = l.chipRect;
        QLinearGradient fill(r.topLeft(), r.bottomRight());
        fill.setColorAt(0, withOpacity(chip.tint, 0.22));
        fill.setColorAt(1, withOpacity(chip.tint, 0.10));
        p.setBrush(fill);
        p.setPen(QPen(withOpacity(chip.tint, 0.28), 0.7));
        // The border is inset by half the 0.7 px pen so the stroke stays inside the chip. A radius
        // of half the height gives pill-shaped ends.
        p.drawRoundedRect(r.adjusted(0.35, 0.35, -0.35, -0.35), r.height() / 2, r.height() / 2);
        double x = r.left() + chipPadX;
        const QRectF symbolBox(x, r.center().y() - chipSymbolSize / 2, chipSymbolSize,
                               chipSymbolSize);
        drawSymbol(p, symbolBox, chip.symbol, chip.tint);
        x += chipSymbolSize;
        const QFontMetricsF fm(chipTextFont());
        const double baseline = r.center().y() - fm.height() / 2 + fm.ascent();
        // Same order and spacing as chipWidth; empty parts are skipped without adding a gap.
        for (const auto& part : {std::optional<QString>(chip.text), chip.delta}) {
            if (!part || part->isEmpty()) {
                continue;
            }
            x += chipSpacing;
            drawTextAt(p, x, baseline, *part, chipTextFont(), chip.tint);
            x += fm.horizontalAdvance(*part);
        }
    }

    // The colour mode decides whether the number takes the status colour or the primary colour.
    drawTextAt(p, l.valueOrigin.x(), l.valueOrigin.y(), l.valueText, valueFont(),
               tintsNumber(_card.mode) ? statusColor : _colors.primary);
    drawTextAt(p, l.unitOrigin.x(), l.unitOrigin.y(), l.unitText, unitFont(), _colors.secondary);

    // Range bar.
    {
        const QRectF box = l.rangeBar;
        const RangeBarGeometry& g = l.bar;
        // Red, green and orange segments are laid end to end from the bar's left edge, using the
        // widths from the geometry.
        p.fillRect(QRectF(box.left(), box.top(), g.redWidth, box.height()),
                   withOpacity(_colors.red, 0.28));
        p.fillRect(QRectF(box.left() + g.redWidth, box.top(), g.greenWidth, box.height()),
                   withOpacity(_colors.green, 0.30));
        p.fillRect(
            QRectF(box.left() + g.redWidth + g.greenWidth, box.top(), g.orangeWidth, box.height()),
            withOpacity(_colors.orange, 0.28));
        // Moves the marker from bar coordinates into card coordinates. The white ring is inset by
        // half its 2.5 px pen so it stays within the marker.
        const QRectF marker = g.marker.translated(box.topLeft());
        paintSoftShadow(p, {marker, marker.width() / 2, QColor(0, 0, 0, 56), 3, 1});
        p.setBrush(statusColor);
        p.setPen(QPen(Qt::white, 2.5));
        p.drawEllipse(marker.adjusted(1.25, 1.25, -1.25, -1.25));
    }

    p.setFont(subtitleFont());
    // Staleness level 1 turns the subtitle orange; every other level uses the secondary colour.
    p.setPen(l.staleness == 1 ? _colors.orange : _colors.secondary);
    p.drawText(l.subtitleRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, l.subtitle);

    if (l.staleBanner) {
        const QRectF r = l.staleBannerRect;
        drawSymbol(p, QRectF(r.left(), r.top(), bannerSymbolSize, bannerSymbolSize),
                   u"clock.badge.exclamationmark", _colors.orange);
        p.setFont(captionSizeFont());
        p.setPen(_colors.orange);
        p.drawText(r.adjusted(bannerSymbolSize + 4, 0, 0, 0),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *l.staleBanner);
    }

    if (l.hasGraph) {
        paintDivider(p, cardPadding, l.dividerY, width() - 2 * cardPadding, _colors);
        const QRectF r = l.captionRect;
        const QFontMetricsF fm(graphCaptionFont());
        const double baseline = r.center().y() - fm.height() / 2 + fm.ascent();
        drawSymbol(p,
                   QRectF(r.left(), r.center().y() - captionSymbolSize / 2, captionSymbolSize,
                          captionSymbolSize),
                   u"chart.xyaxis.line", _colors.secondary);
        drawTextAt(p, r.left() + captionSymbolSize + 5, baseline, l.captionTitle,
                   graphCaptionFont(), _colors.secondary);
        // The target text is right-aligned by subtracting its advance from the caption's right
        // edge, on the same baseline as the title.
        drawTextAt(p, r.right() - fm.horizontalAdvance(l.captionTarget), baseline, l.captionTarget,
                   graphCaptionFont(), _colors.secondary);
    }

    if (l.failureText) {
        p.setFont(captionSizeFont());
        p.setPen(_colors.red);
        // The failure line is drawn in red, wrapped inside the rectangle the layout measured.
        p.drawText(l.failureRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *l.failureText);
    }
}

} // namespace dorvelle
