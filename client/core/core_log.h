#pragma once

// The engine link's log lines, through the application log.

#include "enum/enums.h"

#include <QString>

namespace CoreLog {
void log(const QString &message, LogLevel level = LogLevel::info);
}  // namespace CoreLog
