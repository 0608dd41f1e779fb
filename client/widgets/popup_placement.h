#pragma once

#include <QPointF>
#include <QSizeF>

// Where an overflow popup sits inside `area` for a target whose top-left
// corner is `anchor`: its right edge 48 right of the target's left edge (the
// right edge of an icon button), its top 8 above the target's top, kept
// inside the area with 16 free at the right and bottom edges. A popup too
// large for that range on an axis is pinned to 0 on that axis, so its start
// stays visible.
QPointF popupPosition(QPointF anchor, QSizeF popup, QSizeF area);
