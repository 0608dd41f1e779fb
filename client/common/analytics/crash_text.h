#pragma once
// Crash texts as the crash-rate events carry them: trimmed and cut.
#include <QString>
namespace CrashText {
QString sanitize(const QString &text, int maxLength);
QString normalizeEnvironment(const QString &text);
}
