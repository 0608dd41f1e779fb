#pragma once

// The outcome of one data probe through a proxy: whether data really flowed,
// how much and how fast, and where a failure sits.

#include "common/antiblock/gw_error.h"

#include <QString>

struct DataProbeResult {
    bool ok = false;
    qint64 bytes = -1;  // -1: nothing measured
    qint64 ms = -1;     // -1: not measured
    GwLayer layer = GwLayer::none;
    QString errCode;  // empty when ok

    friend bool operator==(const DataProbeResult &, const DataProbeResult &) = default;
    [[nodiscard]] QString toString() const;
};
