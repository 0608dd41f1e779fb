#pragma once

// For catch blocks. A catch (...) never swallows silently: it either turns an
// expected failure into a fallback and says so in the log (logCaught), or it
// hides a fault of code it called — a hook, a listener, a detached step — and
// hands that to crash reporting as well (reportCaught). Both must be called
// inside the catch block, where the exception is current.

#include "enum/enums.h"

#include <QString>

#include <exception>

// "<type>: <what>" of the exception being handled; "unknown exception" for one
// that is no std::exception.
[[nodiscard]] QString currentExceptionText();

// Logs "<where>: <exception>" at the given level.
void logCaught(const QString &where, LogLevel level = LogLevel::warning);

// Logs like logCaught and reports the exception as a non-fatal error, as a
// detached task's would be; the process carries on.
void reportCaught(const QString &where);

// The message of an exception, as a user sees it: what() of a std::exception,
// else "unknown error".
[[nodiscard]] QString exceptionMessage(const std::exception_ptr &error);
