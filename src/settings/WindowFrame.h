#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

#include <optional>

namespace dorvelle {

// Where a saved window rectangle may go on the current screens: at least the minimum size,
// and, when it is not inside the visible area (a display was removed, the resolution dropped),
// moved and if need be shrunk into it — but never below the minimum size, even when the area
// is smaller than that.
QRect fittedWindowFrame(QRect frame, QRect visibleArea, QSize minimum);

// The saved rectangle as "x,y,width,height"; anything else reads as nothing.
QString windowFrameText(QRect frame);
std::optional<QRect> windowFrameFromText(QStringView text);

} // namespace dorvelle
