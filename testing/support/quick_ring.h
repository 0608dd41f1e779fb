#pragma once

// Whether the focus ring a control shows can be seen: the window drawn as it
// is and again with the keyboard on nothing that draws (no ring), and the
// pixels around the control that differ compared. A ring in
// the primary colour on a thumb filled with it, or one barely lighter than
// a dark banner, changes pixels no eye tells apart.

#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace pelko::testing::quick {

struct RingLook {
    int strong = 0;     // pixels the ring turns to at least the asked contrast
    int perimeter = 0;  // the control's outline, in pixels
    double best = 1;    // the highest contrast any pixel of the ring reaches
    [[nodiscard]] bool seen() const { return perimeter > 0 && strong * 2 >= perimeter; }
    [[nodiscard]] QString describe() const;
};

// The ring `control` shows now (however its focus came), against the window
// drawn with the keyboard elsewhere, within a few pixels of it. Leaves it
// focused from the keyboard.
[[nodiscard]] RingLook ringLook(QQuickWindow &window, QQuickItem &control, double ratio = 3.0);

// Moves the keyboard to `control` as Tab does, from somewhere else: a control
// given the focus again keeps the reason it had it for.
void focusFromKeyboard(QQuickWindow &window, QQuickItem &control);

// The controls below `part` that Tab stops at (shown and enabled) whose ring,
// once Tab puts the keyboard there and `arrive` let what that set moving come
// to rest, does not stand out at `ratio` against what is behind it; one line
// each. Controls outside the window are passed over: nothing of them is
// drawn to look at.
[[nodiscard]] QStringList faintRings(QQuickWindow &window, QQuickItem &part, const std::function<void()> &arrive,
                                     double ratio = 3.0);

// WCAG's contrast ratio of two opaque colours.
[[nodiscard]] double contrast(unsigned rgbA, unsigned rgbB);

}  // namespace pelko::testing::quick
