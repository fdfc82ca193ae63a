/*
 * Keeps saved window rectangles usable. fittedWindowFrame enforces the minimum size and pulls a
 * frame back into the visible area. windowFrameText and windowFrameFromText store a rectangle as
 * text and read it back, so a frame can round-trip through settings.
 */
#include "WindowFrame.h"

#include <QList>

#include <algorithm>

namespace dorvelle {

// Example: frame (1800,900,800,600), area (0,0,1920,1080), minimum 400×300. The size stays
// 800×600, x = max(0, min(1800, 1120)) = 1120 and y = max(0, min(900, 480)) = 480, giving
// (1120,480,800,600).
QRect fittedWindowFrame(QRect frame, QRect visibleArea, QSize minimum) {
    QRect fitted = frame;
    fitted.setWidth(std::max(fitted.width(), minimum.width()));
    fitted.setHeight(std::max(fitted.height(), minimum.height()));
    // An empty area gives nothing to fit into, so only the minimum size is applied.
    if (visibleArea.isEmpty() || visibleArea.contains(fitted)) {
        return fitted;
    }
    const int width = std::min(fitted.width(), std::max(visibleArea.width(), minimum.width()));
    const int height = std::min(fitted.height(), std::max(visibleArea.height(), minimum.height()));
    // The right and bottom edges first, then the left and top, so a window larger than the
    // area keeps its top-left corner visible.
    const int x =
        std::max(visibleArea.left(),
                 std::min(fitted.left(), visibleArea.left() + visibleArea.width() - width));
    const int y =
        std::max(visibleArea.top(),
                 std::min(fitted.top(), visibleArea.top() + visibleArea.height() - height));
    return {x, y, width, height};
}

// For example "10,20,800,600", the form windowFrameFromText accepts.
QString windowFrameText(QRect frame) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

// Needs exactly four comma-separated integers, spaces around each allowed. "10, 20, 800, 600"
// parses, but "10,20,0,600" and "10,20,800" give nothing.
std::optional<QRect> windowFrameFromText(QStringView text) {
    const QList<QStringView> parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) {
        return std::nullopt;
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

} // namespace dorvelle
