/*
 * Trims crash texts before cutting or lowercasing them, so leading whitespace uses up no length.
 */
#include "common/analytics/crash_text.h"
namespace CrashText {
QString sanitize(const QString &text, int maxLength) { return text.trimmed().left(maxLength); }
QString normalizeEnvironment(const QString &text) { return text.trimmed().toLower(); }
}
