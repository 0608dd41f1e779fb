#pragma once

#include <QtGlobal>

// The operating system's major version, as the engine's init request carries
// it: the product version where Qt knows the system, else the kernel's.
[[nodiscard]] qint64 systemVersion();
