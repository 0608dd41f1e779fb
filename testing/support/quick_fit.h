#pragma once

// What of a page a user cannot reach: texts and controls that lie, wholly or
// in part, beyond the area shown, beyond an ancestor that clips them, or
// beyond what a scrolling ancestor can bring into view. A page that grew
// past the window without scrolling hid its last figures this way.

#include <QQuickItem>
#include <QStringList>

namespace pelko::testing::quick {

// One line per item that cannot be seen whole (its object name or class, its
// text, where it lies), empty when everything below `area` fits or scrolls
// into view. Hidden and fully transparent items are passed over.
[[nodiscard]] QStringList cutOff(const QQuickItem &area);
// The same for `part` and what it holds, measured against `area`, an ancestor
// of it: a dialog or sheet (a popup of the window's overlay, or an item over
// the page) against the window's content.
[[nodiscard]] QStringList cutOff(const QQuickItem &area, const QQuickItem &part);

// One line per two controls below `part` (buttons, switches, radios, tabs a
// user can reach with the keyboard, shown and not transparent) that cover
// part of each other: a press there would land on either. A control wholly
// inside another (a row's own button) is a design, not a collision.
[[nodiscard]] QStringList overlapping(const QQuickItem &part);

}  // namespace pelko::testing::quick
