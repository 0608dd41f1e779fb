#pragma once

#include "common/antiblock/gw_codes.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One verified gateway answer: the business code (0 success, -1 decided
// locally), the message and the data.
struct GwResult {
    int code = GwCode::local;
    QString msg;
    std::optional<nlohmann::ordered_json> data;
};
