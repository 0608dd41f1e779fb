#pragma once

// What a text field that hides its text (a password's dots, or nothing) tells
// the desktop's accessibility bus: what the screen shows, never what was
// typed. Qt Quick's own accessible text field answers every reader (any
// process on the session bus, a screen reader's echo) with its plain text
// whatever the field shows, and the bus reaches every interface Qt made by
// its number. Installed once, before the first window, every text field in
// the program is answered by the program's own interface instead, which
// gives its shown text, ends every query at once, and takes no edit from the
// bus while the field hides.

namespace MaskedTextAccessible {

// Idempotent; needs the application object.
void install();

}  // namespace MaskedTextAccessible
