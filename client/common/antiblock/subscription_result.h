#pragma once

#include <QString>

#include <optional>

// One opened subscription: its usage line (the "subscription-userinfo" header
// value, when the gateway sent one) and the engine YAML.
struct SubscriptionResult {
    std::optional<QString> userinfo;
    QString yaml;
};
