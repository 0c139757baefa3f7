/*
 * Sets a drawer's width once from the available space, then changes it by drags.
 */
#include "presentation/editor_parts/drawer_width.h"

#include <algorithm>

namespace quillmarsh {

bool DrawerWidth::layOut(double available) {
    // A width of 0 leaves laidOut_ unset, so the next real layout still counts as the first.
    if (laidOut_ || available <= 0) {
        return false;
    }
    laidOut_ = true;
    width_ = std::max(available * share_, minimum_);
    return true;
}

void DrawerWidth::drag(double dx, double available) {
    width_ = std::min(std::max(width_ - dx, minimum_), available);
}

} // namespace quillmarsh
