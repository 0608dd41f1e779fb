#pragma once

// The profile editor's field checks, run when the user saves: each gives ""
// when its text passes, else the message shown under the field.

#include "common/result.h"

#include <QString>

#include <chrono>

namespace ProfileForm {

// Any text but the empty one passes; it is not trimmed.
QString nameError(const QString &text);
// Not empty, and opening with "http://", "https://" or "ftp://" as typed.
QString urlError(const QString &text);
// The interval field as whole minutes: blanks around, an optional sign, then
// decimal digits or "0x" and hexadecimal digits, within the signed 64-bit
// range; no bounds beyond that, so 0 and negative counts pass. A count whose
// microseconds a duration cannot hold is refused like an unreadable one.
Result<std::chrono::microseconds> interval(const QString &text);

}  // namespace ProfileForm
