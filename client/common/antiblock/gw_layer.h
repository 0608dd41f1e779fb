#pragma once

#include "common/antiblock/gw_error.h"

#include <optional>
#include <vector>

// Maps any failure of the gateway path to the layer it is charged to and to a
// short, stable snake_case code for logs, telemetry and client reports.
[[nodiscard]] GwLayer classifyGwLayer(const GwError *error);
[[nodiscard]] QString gwErrCodeOf(const GwError *error);
inline GwLayer classifyGwLayer(const GwError &e) { return classifyGwLayer(&e); }
inline QString gwErrCodeOf(const GwError &e) { return gwErrCodeOf(&e); }

// The most frequent layer among the errors (none when nothing could be placed);
// a tie goes to the layer declared first.
[[nodiscard]] GwLayer dominantGwLayer(const std::vector<GwError> &errors);
[[nodiscard]] GwLayer dominantGwLayerOf(const QList<GwLayer> &layers);

// The proxy engine's probe failures in the same vocabulary.
[[nodiscard]] QString gwErrCodeFromCore(const std::optional<QString> &code, const QString &fallback);
[[nodiscard]] GwLayer gwLayerFromCore(const std::optional<QString> &code, const std::optional<QString> &phase,
                                      qint64 bytes = -1);
