/*
 * A widget that keeps an earliest-first copy of the readings and repaints from it. Each setter
 * stores its value and asks for a repaint only when the value differs. On every paint,
 * Sparkline::layout is computed from the sorted readings and the range. The layout is mapped
 * through a PlotGeometry built from the widget width and the insets, then the axis, band, labels,
 * coloured segments, end dot and hover marker with its pill are drawn. Pointer moves store the
 * index of the nearest point in the sorted copy, and leaving clears it. Colours follow the palette
 * until setColors is called.
 */
#include "SparklineView.h"

#include "Typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dorvelle {

namespace {

constexpr double graphMargin = 10;

QFont thresholdFont() {
    return uiFont(SparklineView::thresholdFontSize, QFont::Medium);
}
QFont axisFont() {
    return uiFont(SparklineView::axisFontSize, QFont::Medium);
}
QFont pillFont() {
    return uiFont(SparklineView::pillFontSize, QFont::Medium);
}

} // namespace

SparklineView::SparklineView(Insets insets, QWidget* parent)
    : QWidget(parent)
    , _insets(insets)
    , _colors(ThemeColors::fromPalette(palette())) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SparklineView::setReadings(const QList<GlucoseReading>& readings) {
    QList<GlucoseReading> sorted = readings;
    // A stable sort keeps readings with equal timestamps in their given order, so passing the same
    // list again compares equal below and skips the repaint.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const GlucoseReading& a, const GlucoseReading& b) { return a.timestamp < b.timestamp; });
    if (sorted == _sorted) {
        return;
    }
    // Read before the swap: the axis row adds to sizeHint's height, so layout is only asked again
    // when the axis appears or disappears.
    const bool axisBefore = hasTimeAxis();
    _sorted = std::move(sorted);
    // The hover index points into _sorted, so it is dropped when the new list is too short for it.
    if (_hoverIndex && *_hoverIndex >= _sorted.size()) {
        _hoverIndex.reset();
    }
    if (axisBefore != hasTimeAxis()) {
        updateGeometry();
    }
    update();
}

void SparklineView::setRange(GlucoseRange range) {
    if (range != _range) {
        _range = range;
        update();
    }
}

void SparklineView::setCurrentStatus(std::optional<GlucoseRangeStatus> status) {
    if (status != _currentStatus) {
        _currentStatus = status;
        update();
    }
}

void SparklineView::setUnit(GlucoseUnit unit) {
    if (unit != _unit) {
        _unit = unit;
        update();
    }
}

void SparklineView::setTimeZone(const QTimeZone& zone) {
    if (zone != _zone) {
        _zone = zone;
        update();
    }
}

void SparklineView::setColors(const ThemeColors& colors) {
    // Set even when the colours are equal, so from then on palette changes no longer replace them.
    _colorsSetByHand = true;
    if (colors != _colors) {
        _colors = colors;
        update();
    }
}

std::optional<Sparkline::Layout> SparklineView::layout() const {
    return Sparkline::layout(_sorted, _range.lowMgdl, _range.highMgdl, graphMargin);
}

PlotGeometry SparklineView::plotGeometry() const {
    // The plot's height is always plotHeight, not the widget height; the time axis is drawn in the
    // rows below it.
    return {static_cast<double>(width()), plotHeight, _insets.padX, _insets.padY, _insets.gutterL};
}

bool SparklineView::hasTimeAxis() const {
    // Needs two readings with different earliest and latest times; one reading, or all at the same
    // instant, gives no axis.
    return _sorted.size() >= 2 && _sorted.front().timestamp < _sorted.back().timestamp;
}

void SparklineView::setHoverIndex(std::optional<qsizetype> index) {
    if (index && (*index < 0 || *index >= _sorted.size())) {
        index.reset();
    }
    if (index != _hoverIndex) {
        _hoverIndex = index;
        update();
    }
}

QRectF SparklineView::hoverPillRect() const {
    const std::optional<Sparkline::Layout> l = layout();
    // Both sizes are checked because the layout's points and _sorted are indexed by the same hover
    // index.
    if (!_hoverIndex || !l || *_hoverIndex >= l->points.size() || *_hoverIndex >= _sorted.size()) {
        return {};
    }
    const PlotGeometry plot = plotGeometry();
    const QString text = hoverPillText(_sorted[*_hoverIndex], _unit, _zone, locale());
    const QFontMetricsF metrics(pillFont());
    // Padding of 8 in width and 4 in height around the text, e.g. a 70-wide, 12-high text gives a
    // 78 × 16 pill.
    const QSizeF size(metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
    const double centerX = pillCenterX(plot.mapX(l->points[*_hoverIndex].x), size.width(), plot);
    // The pill's top sits at padY, at the top of the plot rather than at the point's height.
    return {centerX - size.width() / 2, plot.padY, size.width(), size.height()};
}

QSize SparklineView::sizeHint() const {
    double height = plotHeight;
    if (hasTimeAxis()) {
        // Example: 46 + 2 + an axis line height of about 12 gives a hint of 60.
        height += axisSpacing + QFontMetricsF(axisFont()).height();
    }
    return {244, static_cast<int>(std::ceil(height))};
}

QSize SparklineView::minimumSizeHint() const {
    // With the default insets this is 24 + 8 + 20 = 52 points wide, the same height as sizeHint.
    return {static_cast<int>(_insets.gutterL + 2 * _insets.padX + 20), sizeHint().height()};
}

void SparklineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const PlotGeometry plot = plotGeometry();
    const double w = plot.width;
    const double h = plot.height;
    const QColor secondary = _colors.secondaryText();

    // Drawn before the layout check, so the axis still shows when Sparkline::layout gives nothing.
    if (hasTimeAxis()) {
        const auto [from, to] =
            timeAxisTexts(_sorted.front().timestamp, _sorted.back().timestamp, _zone, locale());
        painter.setFont(axisFont());
        painter.setPen(secondary);
        const QRectF row(plot.gutterL, h + axisSpacing, w - plot.gutterL,
                         QFontMetricsF(axisFont()).height());
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, from);
        painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, to);
    }

    const std::optional<Sparkline::Layout> l = layout();
    if (!l) {
        return;
    }
    const double yHigh = plot.mapY(l->highY);
    const double yLow = plot.mapY(l->lowY);

    // Target band, its edges and the threshold labels.
    painter.fillRect(QRectF(plot.gutterL, yHigh, w - plot.gutterL, std::max(yLow - yHigh, 0.0)),
                     withOpacity(_colors.green, 0.12));
    painter.setPen(QPen(withOpacity(_colors.green, 0.30), 0.5));
    painter.drawLine(QPointF(plot.gutterL, yHigh), QPointF(w, yHigh));
    painter.drawLine(QPointF(plot.gutterL, yLow), QPointF(w, yLow));
    const QFont labelFont = thresholdFont();
    const double labelHeight = QFontMetricsF(labelFont).height();
    painter.setFont(labelFont);
    painter.setPen(secondary);
    const auto drawLabel = [&](double y, qint64 mgdl) {
        // Labels are right-aligned in the gutter, 4 points short of the plot, and centred
        // vertically on their edge line.
        painter.drawText(QRectF(0, y - labelHeight / 2, plot.gutterL - 4, labelHeight),
                         Qt::AlignRight | Qt::AlignVCenter, thresholdLabel(mgdl, _unit));
    };
    drawLabel(yHigh, _range.highMgdl);
    drawLabel(yLow, _range.lowMgdl);

    // Readings, segment by segment in their range colours.
    for (const Sparkline::Segment& s : Sparkline::segments(l->points, l->lowY, l->highY)) {
        painter.setPen(QPen(withOpacity(_colors.status(s.status), 0.90), 1.5, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(plot.map(s.from), plot.map(s.to));
    }

    // The newest reading.
    painter.setPen(Qt::NoPen);
    // The end dot takes _currentStatus's colour, not the colour of the last reading's own value;
    // the hover dot below uses the range status of its reading.
    painter.setBrush(_colors.status(_currentStatus));
    painter.drawEllipse(plot.map(l->points.back()), 2.5, 2.5);

    if (!_hoverIndex || *_hoverIndex >= l->points.size() || *_hoverIndex >= _sorted.size()) {
        return;
    }
    const QPointF point = plot.map(l->points[*_hoverIndex]);
    const GlucoseReading& reading = _sorted[*_hoverIndex];

    QPen guide(withOpacity(secondary, 0.5), 0.5);
    // Dash lengths count in pen widths, so 4 × 0.5 gives 2-point dashes and 2-point gaps.
    guide.setDashPattern({2 / 0.5, 2 / 0.5}); // in multiples of the pen width
    painter.setPen(guide);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(point.x(), plot.padY), QPointF(point.x(), h - plot.padY));

    // A background-coloured ring first, so the filled dot stands apart from the line drawn through
    // it.
    painter.setPen(QPen(_colors.windowBackground, 1.5));
    painter.drawEllipse(point, 4, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_colors.status(_range.status(reading.valueMgdl)));
    painter.drawEllipse(point, 3, 3);

    // hoverPillRect works out the layout and metrics again, so the pill drawn here is the same
    // rectangle callers query.
    const QRectF pill = hoverPillRect();
    painter.setPen(QPen(withOpacity(secondary, 0.30), 0.5));
    painter.setBrush(withOpacity(_colors.windowBackground, 0.92));
    painter.drawRoundedRect(pill, 3, 3);
    painter.setFont(pillFont());
    painter.setPen(_colors.label);
    painter.drawText(pill, Qt::AlignCenter, hoverPillText(reading, _unit, _zone, locale()));
}

void SparklineView::updateHover(double pointerX, double pointerY) {
    // A pointer over the axis row (y at or past plotHeight) counts as outside and clears the
    // hover.
    const bool insidePlot =
        pointerY >= 0 && pointerY < plotHeight && pointerX >= 0 && pointerX < width();
    if (!insidePlot) {
        setHoverIndex(std::nullopt);
        return;
    }
    const std::optional<Sparkline::Layout> l = layout();
    setHoverIndex(l ? nearestPointIndex(l->points, plotGeometry(), pointerX) : std::nullopt);
}

void SparklineView::mouseMoveEvent(QMouseEvent* event) {
    updateHover(event->position().x(), event->position().y());
    QWidget::mouseMoveEvent(event);
}

void SparklineView::leaveEvent(QEvent* event) {
    setHoverIndex(std::nullopt);
    QWidget::leaveEvent(event);
}

void SparklineView::changeEvent(QEvent* event) {
    // After setColors, palette changes are ignored, so colours set by hand stay.
    if (event->type() == QEvent::PaletteChange && !_colorsSetByHand) {
        _colors = ThemeColors::fromPalette(palette());
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace dorvelle
