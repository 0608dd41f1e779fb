#pragma once

#include "common/antiblock/gw_error.h"

#include <QString>

#include <optional>

// One opened subscription: its usage line (the "subscription-userinfo" header
// value, when the gateway sent one) and the engine YAML.
struct SubscriptionResult {
    std::optional<QString> userinfo;
    QString yaml;
    // Set on a cached copy served because the fetch failed: that failure. A
    // caller that asked for a fresh copy takes it as the failure it is.
    std::optional<GwError> fallbackFor;
};
