#pragma once

// What the signed version answer offers: read only from a successful answer
// whose data is an object.

#include "common/json.h"

#include <QString>

#include <optional>

struct VersionOffer {
    bool hasUpdate = false;  // exactly the boolean true
    bool force = false;      // exactly the boolean true
    QString version;
    QString url;
    QString sha256;
    QString changelog;

    // None for anything but an object.
    [[nodiscard]] static std::optional<VersionOffer> fromData(const Json &data);
};
