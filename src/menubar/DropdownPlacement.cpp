/*
 * Computes where a dropdown opens relative to a tray anchor, clamped inside the usable screen
 * area; it is a pure function with no state.
 */
#include "DropdownPlacement.h"

#include <algorithm>

namespace dorvelle {

QPoint recentre(const QRect& anchor, const QSize& dropdown, const QRect& available) {
    // QRect::right() and bottom() are one short of the edge; work with the edges themselves.
    const int availableRight = available.x() + available.width();
    const int availableBottom = available.y() + available.height();
    // Centring example: with the anchor at x 1000 and width 20, and a dropdown 304 wide, x = 1000
    // + (20 - 304)/2 = 858.
    int x = anchor.x() + (anchor.width() - dropdown.width()) / 2;
    x = std::min(x, availableRight - dropdown.width() - dropdownScreenMargin);
    x = std::max(x, available.x() + dropdownScreenMargin);

    // Compares the doubled centres of the anchor and the area, which keeps the test in integers.
    const bool anchorInLowerHalf =
        2 * anchor.y() + anchor.height() > 2 * available.y() + available.height();
    int y = anchorInLowerHalf ? anchor.y() - dropdownAnchorGap - dropdown.height()
                              : anchor.y() + anchor.height() + dropdownAnchorGap;
    y = std::min(y, availableBottom - dropdown.height());
    y = std::max(y, available.y());
    return {x, y};
}

} // namespace dorvelle
