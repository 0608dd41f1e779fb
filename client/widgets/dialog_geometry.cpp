#include "widgets/dialog_geometry.h"

#include <algorithm>

DialogContentBox dialogContentBox(QSizeF view) {
    DialogContentBox box;
    box.width = std::clamp(view.width() - 40.0, 200.0, 300.0);
    // First capped at 500, then raised to 100, so a tiny view still scrolls a
    // usable box.
    box.maxHeight = std::max(std::min(view.height() - 40.0, 500.0), 100.0);
    return box;
}
