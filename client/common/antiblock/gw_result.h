#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One verified gateway answer: the business code (0 success, -1 decided
// locally), the message and the data.
struct GwResult {
    int code = -1;
    QString msg;
    std::optional<nlohmann::ordered_json> data;
};
