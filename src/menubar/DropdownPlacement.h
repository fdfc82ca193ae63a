#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace dorvelle {

// Space kept between the dropdown and the edges of the usable screen area.
inline constexpr int dropdownScreenMargin = 8;
// Space between the tray item and the dropdown.
inline constexpr int dropdownAnchorGap = 4;

// Top-left corner of a dropdown of the given size opened from anchor (the tray item's rectangle,
// or a zero-size rectangle at the clicked point), in the coordinates of available (the screen
// without its panels):
// - horizontally centred under the anchor, then moved to stay dropdownScreenMargin inside the
//   right and then the left edge; when it cannot keep both, the left one wins;
// - below the anchor, or above it when the anchor lies in the lower half of the screen (a panel
//   at the bottom); then kept inside the top and bottom edges, the top one winning.
QPoint recentre(const QRect& anchor, const QSize& dropdown, const QRect& available);

} // namespace dorvelle
