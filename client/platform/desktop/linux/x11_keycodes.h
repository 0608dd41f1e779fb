#pragma once

// Physical keys on X11: servers that read input through evdev (every current
// X.Org server, Xwayland and Xvfb) number a key as its kernel code plus 8, so
// the USB HID usage of a key names its X keycode without the keyboard layout.

#include <QtGlobal>

#include <optional>

namespace X11Keycodes {

// None for a key without an X keycode (Fn, whose kernel code is above 255,
// or a usage outside the hotkey table).
[[nodiscard]] std::optional<quint8> fromUsage(qint64 usage);

// The usage of the key an X keycode names; none for a key outside the table.
[[nodiscard]] std::optional<qint64> toUsage(quint32 keycode);

}  // namespace X11Keycodes
