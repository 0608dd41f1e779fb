#pragma once

// The result of one delay test: the reply of asyncTestDelay and the payload
// of the delay event. A negative value marks a failed test; none means the
// engine gave no value.

#include "common/record.h"

#include <QString>

#include <optional>

struct Delay {
    QString name;
    QString url;
    std::optional<qint64> value;
    std::optional<QString> phase;
    std::optional<QString> err;

// clang-format off
#define DELAY_FIELDS(F)                                                                           \
    F(name, "name", Required) F(url, "url", Required) F(value, "value", Optional) F(phase, "phase", Optional) \
    F(err, "err", Optional)
    // clang-format on
    PELKO_RECORD(Delay, DELAY_FIELDS)
    PELKO_RECORD_JSON(Delay, DELAY_FIELDS)
#undef DELAY_FIELDS
};
