/*
 * Builds the dropdown's cards and buttons as fixed-size widgets. Each constructor measures its
 * fonts with QFontMetricsF against the given width and fixes its size once, and paintEvent then
 * draws with QPainter inside that size. Because size and drawing are computed in separate places,
 * paint code repeats the constructor's fonts, paddings and rectangles; changing only one side
 * misaligns or clips text. The time-in-range card keeps both in one place: layoutTimeInRangeCard
 * derives every position and string, and the view only paints the result. Button actions are moved
 * into click handlers that skip empty functions.
 */
#include "DropdownCards.h"

#include "Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dorvelle {

namespace {

// Top-left placement, combined with Qt::TextWordWrap wherever multi-line text is drawn.
constexpr Qt::Alignment wrapFlags = Qt::AlignLeft | Qt::AlignTop;

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

double ascent(const QFont& font) {
    return QFontMetricsF(font).ascent();
}

double advance(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The 1e6 height leaves only the width to constrain wrapping, so the result is the full height of
// the wrapped text.
double wrappedHeight(const QFont& font, const QString& text, double width) {
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text)
        .height();
}

// Baseline that centres a line of `font` on y.
double centredBaseline(const QFont& font, double y) {
    const QFontMetricsF fm(font);
    // The line box's top sits half a line above y, and the baseline sits one ascent below that
    // top. For example, a height of 16, an ascent of 12 and a y of 50 give a baseline of 54.
    return y - fm.height() / 2 + fm.ascent();
}

int ceilInt(double v) {
    // Sizes round up so that a fractional measured extent is never clipped.
    return static_cast<int>(std::ceil(v));
}

void setupPainter(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

} // namespace

// Header.

namespace {
QFont productFont() {
    return panelFont(15, QFont::Bold);
}
QFont tagFont() {
    return panelFont(8.5, QFont::Bold, 0.75);
}
constexpr double headerSpacing = 10;
} // namespace

DropdownHeaderView::DropdownHeaderView(const PanelColors& colors, double width, QWidget* parent)
    : QWidget(parent)
    , _colors(colors) {
    // The header is as tall as the larger of the tile and the two stacked text lines.
    const double column = lineHeight(productFont()) + lineHeight(tagFont());
    setFixedSize(static_cast<int>(width), ceilInt(std::max(tileSize, column)));
}

SoftShadow DropdownHeaderView::tileShadow() const {
    // This is the same tile rectangle that paintEvent draws, so the shadow falls under the tile;
    // change both together.
    const QRectF tile(0, (height() - tileSize) / 2, tileSize, tileSize);
    return {tile, 6, withOpacity(_colors.accent, 0.32), 6, 2};
}

void DropdownHeaderView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    setupPainter(p);
    const QRectF tile(0, (height() - tileSize) / 2, tileSize, tileSize);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, withOpacity(_colors.accent, 0.96));
    fill.setColorAt(1, withOpacity(_colors.accent, 0.68));
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 46), 0.7));
    p.drawRoundedRect(tile.adjusted(0.35, 0.35, -0.35, -0.35), 6, 6);
    constexpr double glyph = 15;
    drawSymbol(p,
               QRectF(tile.center().x() - glyph / 2, tile.center().y() - glyph / 2, glyph, glyph),
               u"drop.fill", Qt::white);

    const double x = tileSize + headerSpacing;
    const double product = lineHeight(productFont());
    // Top of the two-line text column, centred vertically in the header like the tile.
    const double top = (height() - product - lineHeight(tagFont())) / 2;
    drawTextAt(p, x, top + ascent(productFont()), QStringLiteral("Dorvelle"), productFont(),
               _colors.primary);
    drawTextAt(p, x, top + product + ascent(tagFont()), QStringLiteral("GLUCOSE AT A GLANCE"),
               tagFont(), _colors.secondary);
}

// Buttons.

DropdownTextButton::DropdownTextButton(const QString& text, const QFont& font, const QColor& color,
                                       QWidget* parent)
    : QAbstractButton(parent)
    , _font(font)
    , _color(color) {
    setText(text);
    // The button is exactly as wide as its text and one line high, which is why paintEvent draws
    // from x 0 at a baseline of one ascent.
    setFixedSize(sizeHint());
}

QSize DropdownTextButton::sizeHint() const {
    return {ceilInt(advance(_font, text())), ceilInt(lineHeight(_font))};
}

void DropdownTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    setupPainter(p);
    QColor color = _color;
    if (isDown()) {
        // Pressed feedback: the text dims to 60% opacity.
        color = withOpacity(color, 0.6);
    }
    drawTextAt(p, 0, ascent(_font), text(), _font, color);
}

namespace {
QFont filledButtonFont() {
    return panelFont(12, QFont::DemiBold);
}
} // namespace

DropdownFilledButton::DropdownFilledButton(const QString& text, const QColor& fill, QWidget* parent)
    : QAbstractButton(parent)
    , _fill(fill) {
    // No size is set here; the owner gives the button its geometry, and the label is centred in
    // whatever rectangle it gets.
    setText(text);
}

void DropdownFilledButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    setupPainter(p);
    p.setPen(Qt::NoPen);
    // While pressed, darker(115) divides the fill's brightness by 1.15.
    p.setBrush(isDown() ? _fill.darker(115) : _fill);
    p.drawRoundedRect(QRectF(rect()), 7, 7);
    p.setFont(filledButtonFont());
    p.setPen(Qt::white);
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

// Snooze banner.

namespace {
QFont bannerFont() {
    return panelFont(12, QFont::Medium);
}
QFont resumeFont() {
    return panelFont(12, QFont::DemiBold);
}
constexpr double bannerPadX = 10;
constexpr double bannerPadY = 7;
constexpr double bannerSpacing = 7;
constexpr double bellSize = 12;
} // namespace

DropdownSnoozeBannerView::DropdownSnoozeBannerView(Instant until, const QTimeZone& timeZone,
                                                   const PanelColors& colors,
                                                   std::function<void()> onEndSnooze, double width,
                                                   QWidget* parent)
    : QWidget(parent)
    , _colors(colors)
    , _text(snoozeBannerText(until, timeZone)) {
    const double rowHeight = std::max(lineHeight(bannerFont()), bellSize);
    // One row high, taking the taller of the text line and the bell, plus vertical padding above
    // and below.
    setFixedSize(static_cast<int>(width), ceilInt(rowHeight + 2 * bannerPadY));
    _resume = new DropdownTextButton(QStringLiteral("Resume"), resumeFont(), colors.accent, this);
    _resume->setObjectName(QStringLiteral("resumeButton"));
    _resume->setToolTip(QStringLiteral("Resume alerts now"));
    // Right-aligned inside the padding and centred vertically. paintEvent reads this position to
    // size the text, so it must be set before the first paint.
    _resume->move(ceilInt(width - bannerPadX - _resume->width()),
                  ceilInt((height() - _resume->height()) / 2.0));
    // An empty action makes the button do nothing.
    connect(_resume, &QAbstractButton::clicked, this, [action = std::move(onEndSnooze)] {
        if (action) {
            action();
        }
    });
}

void DropdownSnoozeBannerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    setupPainter(p);
    // The half-pixel inset keeps the 1 px border inside the widget instead of cutting half of it
    // off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(withOpacity(_colors.orange, 0.12));
    p.setPen(QPen(withOpacity(_colors.orange, 0.25), 1));
    p.drawRoundedRect(box, 8, 8);
    const double mid = height() / 2.0;
    drawSymbol(p, QRectF(bannerPadX, mid - bellSize / 2, bellSize, bellSize), u"bell.slash.fill",
               _colors.orange);
    const double x = bannerPadX + bellSize + bannerSpacing;
    // The text gets the space between the bell and the Resume button, minus a gap, and is elided
    // on the right when it is longer.
    const double available = _resume->x() - bannerSpacing - x;
    const QString shown = QFontMetricsF(bannerFont()).elidedText(_text, Qt::ElideRight, available);
    drawTextAt(p, x, centredBaseline(bannerFont(), mid), shown, bannerFont(), _colors.primary);
}

// Time in range.

namespace {
constexpr double tirSpacing = 9;
QFont tirCaptionFont() {
    return panelFont(8.5, QFont::Bold, 0.6);
}
QFont coveredFont() {
    return panelFont(8.5, QFont::Bold, 0.4);
}
QFont percentFont() {
    return panelFont(30, QFont::Bold);
}
QFont inRangeFont() {
    return panelFont(12, QFont::DemiBold);
}
QFont legendFont() {
    return panelFont(11, QFont::Medium);
}
QFont statsCaptionFont() {
    return panelFont(8.5, QFont::Bold, 0.5);
}
QFont statsValueFont() {
    return panelFont(13, QFont::DemiBold);
}
constexpr double pieSize = 10;
constexpr double legendDot = 7;
constexpr double tirBarHeight = 12;
} // namespace

TimeInRangeCardLayout layoutTimeInRangeCard(const TimeInRangeStats& stats, GlucoseUnit unit,
                                            double width) {
    TimeInRangeCardLayout l;
    const double x0 = cardPadding;
    // Content spans the width minus padding on both sides. From here y walks down the card, and
    // each row adds its height plus the row spacing.
    const double w = width - 2 * cardPadding;
    double y = cardPadding;

    l.coveredText = stats.coveredText();
    // The capsule pads its text by 2 px vertically and 6 px on each side, matching the left + 6
    // offset used when painting.
    const double capsuleHeight = lineHeight(coveredFont()) + 4;
    const double capsuleWidth = advance(coveredFont(), l.coveredText) + 12;
    // The caption row is tall enough for whichever is largest: the capsule, the caption text or
    // the pie icon.
    const double captionRow = std::max({capsuleHeight, lineHeight(tirCaptionFont()), pieSize});
    l.coveredCapsule = QRectF(x0 + w - capsuleWidth, y + (captionRow - capsuleHeight) / 2,
                              capsuleWidth, capsuleHeight);
    // The caption text is centred in the row, and the capsule is centred by its own height, so
    // both share one middle line.
    l.captionBaseline = centredBaseline(tirCaptionFont(), y + captionRow / 2);
    y += captionRow + tirSpacing;

    // The shares are read as index 0 low, 1 in range and 2 high.
    const auto shares = stats.percentages();
    l.inRangeText = QString::number(shares[1]) + u'%';
    l.lowLegend = QString::number(shares[0]) + QStringLiteral("% Low");
    l.highLegend = QString::number(shares[2]) + QStringLiteral("% High");
    // The legend is two lines with 4 px between them, the same step the paint loop uses.
    const double legendHeight = 2 * lineHeight(legendFont()) + 4;
    const double percentRow = std::max(lineHeight(percentFont()), legendHeight);
    l.percentBaseline = centredBaseline(percentFont(), y + percentRow / 2);
    // The legend block is centred in the percent row, just as the big percentage is.
    l.legendTop = y + (percentRow - legendHeight) / 2;
    y += percentRow + tirSpacing;

    l.bar = QRectF(x0, y, w, tirBarHeight);
    // timeInRangeBarWidths splits the content width w among the three segments, which are drawn
    // from x0.
    l.barWidths = timeInRangeBarWidths(stats, w);
    y += tirBarHeight + tirSpacing;

    l.dividerY = y;
    // The divider takes 1 px, followed by the row spacing before the stats captions.
    y += 1 + tirSpacing;
    l.averageText = averageValueText(stats, unit);
    l.gmiText = gmiText(stats.averageMgdl);
    // Each stats line is placed from its own top: the caption baseline sits one ascent down, and
    // the value line starts 2 px below the caption line.
    l.statsCaptionBaseline = y + ascent(statsCaptionFont());
    y += lineHeight(statsCaptionFont()) + 2;
    l.statsValueBaseline = y + ascent(statsValueFont());
    y += lineHeight(statsValueFont());
    // Rounded up here so that the view's integer height keeps the bottom padding whole.
    l.height = std::ceil(y + cardPadding);
    return l;
}

DropdownTimeInRangeCardView::DropdownTimeInRangeCardView(const TimeInRangeStats& stats,
                                                         GlucoseUnit unit,
                                                         const PanelColors& colors, double width,
                                                         QWidget* parent)
    : QWidget(parent)
    , _layout(layoutTimeInRangeCard(stats, unit, width))
    , _colors(colors) {
    // The height is already a whole number, so the cast loses nothing.
    setFixedSize(static_cast<int>(width), static_cast<int>(_layout.height));
}

void DropdownTimeInRangeCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    setupPainter(p);
    const TimeInRangeCardLayout& l = _layout;
    paintCardBackground(p, QRectF(rect()), Qt::transparent, _colors);
    const double x0 = cardPadding;
    const double w = width() - 2 * cardPadding;

    // The pie icon and the caption are centred on the capsule's middle rather than recomputed from
    // the row.
    const double captionMid = l.coveredCapsule.center().y();
    drawSymbol(p, QRectF(x0, captionMid - pieSize / 2, pieSize, pieSize), u"chart.pie.fill",
               _colors.secondary);
    drawTextAt(p, x0 + pieSize + 5, l.captionBaseline, QStringLiteral("TIME IN RANGE"),
               tirCaptionFont(), _colors.secondary);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(_colors.primary, 0.07));
    p.drawRoundedRect(l.coveredCapsule, l.coveredCapsule.height() / 2,
                      l.coveredCapsule.height() / 2);
    drawTextAt(p, l.coveredCapsule.left() + 6, centredBaseline(coveredFont(), captionMid),
               l.coveredText, coveredFont(), _colors.secondary);

    drawTextAt(p, x0, l.percentBaseline, l.inRangeText, percentFont(), _colors.green);
    // "in range" follows the percentage on the same baseline, 6 px after its measured width; the
    // legend starts 16 px after "in range".
    const double inRangeX = x0 + advance(percentFont(), l.inRangeText) + 6;
    drawTextAt(p, inRangeX, l.percentBaseline, QStringLiteral("in range"), inRangeFont(),
               _colors.secondary);
    const double legendX = inRangeX + advance(inRangeFont(), QStringLiteral("in range")) + 16;
    const double legendLine = lineHeight(legendFont());
    const std::array<std::pair<QColor, QString>, 2> legend{
        {{_colors.red, l.lowLegend}, {_colors.orange, l.highLegend}}};
    double y = l.legendTop;
    for (const auto& [color, text] : legend) {
        const double mid = y + legendLine / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(legendX, mid - legendDot / 2, legendDot, legendDot));
        drawTextAt(p, legendX + legendDot + 4, centredBaseline(legendFont(), mid), text,
                   legendFont(), _colors.secondary);
        y += legendLine + 4;
    }

    {
        // save and restore keep the clip from affecting the divider and stats drawn after the bar.
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(l.bar, 4, 4);
        // The rounded clip shapes the whole bar, so only its two outer ends are rounded, whichever
        // segments reach them.
        p.setClipPath(clip);
        double x = l.bar.left();
        const std::array<QColor, 3> colors{_colors.red, _colors.green, _colors.orange};
        for (std::size_t i = 0; i < 3; ++i) {
            const QRectF segment(x, l.bar.top(), l.barWidths[i], l.bar.height());
            // A zero-width segment is skipped, and x advances by nothing, so positions stay
            // cumulative.
            if (segment.width() > 0) {
                QLinearGradient fill(segment.topLeft(), segment.bottomLeft());
                fill.setColorAt(0, withOpacity(colors[i], 0.95));
                fill.setColorAt(1, withOpacity(colors[i], 0.72));
                p.fillRect(segment, fill);
            }
            x += l.barWidths[i];
        }
        p.restore();
    }

    paintDivider(p, x0, l.dividerY, w, _colors);
    drawTextAt(p, x0, l.statsCaptionBaseline, QStringLiteral("AVG"), statsCaptionFont(),
               _colors.secondary);
    drawTextAt(p, x0, l.statsValueBaseline, l.averageText, statsValueFont(), _colors.primary);
    const double right = x0 + w;
    // The GMI caption and value are right-aligned by starting one measured text width before the
    // right edge.
    drawTextAt(p, right - advance(statsCaptionFont(), QStringLiteral("GMI")),
               l.statsCaptionBaseline, QStringLiteral("GMI"), statsCaptionFont(),
               _colors.secondary);
    drawTextAt(p, right - advance(statsValueFont(), l.gmiText), l.statsValueBaseline, l.gmiText,
               statsValueFont(), _colors.primary);
}

// Signed out.

namespace {
QFont signedOutTitleFont() {
    return panelFont(11, QFont::DemiBold);
}
QFont captionFont() {
    return panelFont(10, QFont::Normal);
}
constexpr double personSize = 20;
const QString signedOutLine = QStringLiteral("Add the Dexcom Share account you follow to start.");
} // namespace

DropdownSignedOutCardView::DropdownSignedOutCardView(const PanelColors& colors,
                                                     std::function<void()> onSettings, double width,
                                                     QWidget* parent)
    : QWidget(parent)
    , _colors(colors) {
    const double w = width - 2 * cardPadding;
    // The text column is the content width minus the 20 px icon and a 10 px gap. paintEvent
    // derives the same width from width().
    const double textWidth = w - personSize - 10;
    // The text block is at least as tall as the icon, so the icon never overflows it.
    _textHeight = std::max(personSize, lineHeight(signedOutTitleFont()) +
                                           wrappedHeight(captionFont(), signedOutLine, textWidth));
    const double buttonHeight = lineHeight(filledButtonFont()) + 12;
    _button = new DropdownFilledButton(QStringLiteral("Open Settings\u2026"), colors.accent, this);
    _button->setObjectName(QStringLiteral("openSettingsButton"));
    // The button spans the content width and sits 8 px below the text block.
    _button->setGeometry(static_cast<int>(cardPadding), ceilInt(cardPadding + _textHeight + 8),
                         static_cast<int>(w), ceilInt(buttonHeight));
    setFixedSize(static_cast<int>(width),
                 _button->geometry().bottom() + 1 + static_cast<int>(cardPadding));
    connect(_button, &QAbstractButton::clicked, this, [action = std::move(onSettings)] {
        if (action) {
            action();
        }
    });
}

void DropdownSignedOutCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    setupPainter(p);
    paintCardBackground(p, QRectF(rect()), Qt::transparent, _colors);
    const double x0 = cardPadding;
    const double y0 = cardPadding;
    drawSymbol(p, QRectF(x0, y0 + (_textHeight - personSize) / 2, personSize, personSize),
               u"person.crop.circle.badge.plus", _colors.accent);
    const double x = x0 + personSize + 10;
    const double titleHeight = lineHeight(signedOutTitleFont());
    const double textWidth = width() - cardPadding - x;
    // The title and the wrapped caption are centred as one block inside the text height fixed in
    // the constructor.
    const double lineTop =
        y0 +
        (_textHeight - titleHeight - wrappedHeight(captionFont(), signedOutLine, textWidth)) / 2;
    drawTextAt(p, x, lineTop + ascent(signedOutTitleFont()), QStringLiteral("Not signed in"),
               signedOutTitleFont(), _colors.primary);
    p.setFont(captionFont());
    p.setPen(_colors.secondary);
    // The 1e4 height leaves wrapping to the width, and the caption starts right under the title
    // line.
    p.drawText(QRectF(x, lineTop + titleHeight, textWidth, 1e4), Qt::TextWordWrap | wrapFlags,
               signedOutLine);
}

// Loading.

namespace {
QFont loadingFont() {
    return panelFont(13, QFont::Normal);
}
constexpr double spinnerSize = 16;
} // namespace

DropdownLoadingCardView::DropdownLoadingCardView(const PanelColors& colors, double width,
                                                 QWidget* parent)
    : QWidget(parent)
    , _colors(colors) {
    // The card is one row, the taller of the spinner and the text, with card padding above and
    // below.
    const double row = std::max(spinnerSize, lineHeight(loadingFont()));
    setFixedSize(static_cast<int>(width), ceilInt(row + 2 * cardPadding));
}

void DropdownLoadingCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    setupPainter(p);
    paintCardBackground(p, QRectF(rect()), Qt::transparent, _colors);
    const double mid = height() / 2.0;
    // A still spinner: twelve spokes fading round the circle.
    const QPointF centre(cardPadding + spinnerSize / 2, mid);
    // Twelve spokes at 30° each make a full turn, and their opacity rises from 0.25 for the first
    // spoke to 1.0 for the twelfth.
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(centre);
        p.rotate(30.0 * i);
        p.setPen(QPen(withOpacity(_colors.secondary, 0.25 + 0.75 * i / 11.0), 1.6, Qt::SolidLine,
                      Qt::RoundCap));
        // Each spoke runs from radius 7 to radius 4 in the 16 px circle and points up before
        // rotation.
        p.drawLine(QPointF(0, -spinnerSize / 2 + 1), QPointF(0, -spinnerSize / 4));
        p.restore();
    }
    drawTextAt(p, cardPadding + spinnerSize + 8, centredBaseline(loadingFont(), mid),
               QStringLiteral("Loading\u2026"), loadingFont(), _colors.secondary);
}

// Error.

namespace {
QFont errorFont() {
    return panelFont(11, QFont::Normal);
}
constexpr double warningSize = 13;
constexpr double warningGap = 5;
} // namespace

DropdownErrorCardView::DropdownErrorCardView(const QString& message, const PanelColors& colors,
                                             double width, QWidget* parent)
    : QWidget(parent)
    , _message(message)
    , _colors(colors) {
    // The text width leaves room for the 13 px icon and the 5 px gap; paintEvent gives drawText
    // the same width, derived from width().
    const double textWidth = width - 2 * cardPadding - warningSize - warningGap;
    // The card is at least as tall as the icon, so a one-line message still fits beside it.
    const double h = std::max(warningSize, wrappedHeight(errorFont(), message, textWidth));
    setFixedSize(static_cast<int>(width), ceilInt(h + 2 * cardPadding));
}

void DropdownErrorCardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    setupPainter(p);
    paintCardBackground(p, QRectF(rect()), Qt::transparent, _colors);
    const double firstLine = lineHeight(errorFont());
    // The icon is centred on the first text line, not on the whole message.
    drawSymbol(
        p,
        QRectF(cardPadding, cardPadding + (firstLine - warningSize) / 2, warningSize, warningSize),
        u"exclamationmark.triangle.fill", _colors.red);
    p.setFont(errorFont());
    p.setPen(_colors.red);
    const double x = cardPadding + warningSize + warningGap;
    // The rectangle starts at the top padding, and top alignment keeps the first line beside the
    // icon; its height only needs to be large enough for the text.
    p.drawText(QRectF(x, cardPadding, width() - cardPadding - x, height()),
               Qt::TextWordWrap | wrapFlags, _message);
}

} // namespace dorvelle
