#pragma once

// What a text field that hides its text (a password's dots, or nothing) tells
// the desktop's accessibility bus: what the screen shows, never what was
// typed. Qt Quick's own accessible text field answers every reader (any
// process on the session bus, a screen reader's echo) with its plain text
// whatever the field shows; installed once, before the first window, every
// text field in the program answers with its shown text while it hides.

namespace MaskedTextAccessible {

// Idempotent; needs the application object.
void install();

}  // namespace MaskedTextAccessible
