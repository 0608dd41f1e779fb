#pragma once

// What every Qt Quick control tells the desktop's accessibility bus about its
// state and its actions. Qt Quick 6.4 reports a greyed control (`enabled:
// false`) as enabled and sensitive, so a screen reader offers a button that
// does nothing; and an item that is no button by role (a tab of the tab bar)
// lists "SetFocus" before its "Press", so a reader's default action only moves
// the keyboard. Installed once, before the first window, every control
// reports itself disabled while it is, and offers its own action first.

namespace ControlStateAccessible {

// Idempotent; needs the application object.
void install();

}  // namespace ControlStateAccessible
