#pragma once

#include <QString>

// One of "production", "staging", "development", "test", "verification",
// "legacy_unknown" (trimmed, lower-cased), or "unknown" for anything else.
[[nodiscard]] QString normalizeTelemetryEnvironment(const QString &text);
