#pragma once

// The engine link's log lines. They go to the application log; until that is
// wired in here they go to Qt's message handler at the same level.

#include "enum/enums.h"

#include <QString>

namespace CoreLog {
void log(const QString &message, LogLevel level = LogLevel::info);
}  // namespace CoreLog
