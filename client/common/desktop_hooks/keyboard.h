#pragma once

// The physical keys a hotkey can use, by their USB HID usage (the page above
// the low 16 bits, the usage in them: A is 0x00070004), and how they are
// labelled on screen.

#include <QList>
#include <QString>

namespace KeyboardKeyExt {

// Fn has no usage on the keyboard page; it is usage 0x12 of page 0.
inline constexpr qint64 kFn = 0x00000012;

// The label of the key; "Unknown" for a key outside the table.
[[nodiscard]] QString label(qint64 usage);
// Every key of the table, in its order (letters, digits, editing keys,
// punctuation, Caps Lock, F1 to F12, navigation, arrows, modifiers, Fn).
[[nodiscard]] const QList<qint64> &knownKeys();

}  // namespace KeyboardKeyExt
