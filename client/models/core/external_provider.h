#pragma once

// One proxy or rule provider as the engine reports it.

#include "common/record.h"
#include "models/core/subscription_info.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct ExternalProvider {
    QString name;
    QString type;
    std::optional<QString> path;
    qint64 count = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    QString vehicleType;
    QDateTime updateAt;

// clang-format off
#define EXTERNAL_PROVIDER_FIELDS(F)                                                                \
    F(name, "name", Required) F(type, "type", Required) F(path, "path", Optional)                    \
    F(count, "count", Required) F(subscriptionInfo, "subscription-info", Skip)                       \
    F(vehicleType, "vehicle-type", Required) F(updateAt, "update-at", Required)
    // clang-format on
    PELKO_RECORD(ExternalProvider, EXTERNAL_PROVIDER_FIELDS)
#undef EXTERNAL_PROVIDER_FIELDS

    // "update-at" is written back as ISO 8601 text.
    [[nodiscard]] Json toJson() const;
    // "subscription-info" is read with the engine's capitalised keys.
    void readJson(const Json &j);
    [[nodiscard]] static ExternalProvider fromJson(const Json &j);
    friend void to_json(Json &j, const ExternalProvider &v) { j = v.toJson(); }
};

// The engine's "subscription-info" object: "Upload", "Download", "Total" and
// "Expire", each truncated to an integer, 0 when absent or null.
[[nodiscard]] std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json *j);

namespace ExternalProviderExt {
// The key under which a running update of the provider is shown.
[[nodiscard]] QString updatingKey(const ExternalProvider &provider);
}  // namespace ExternalProviderExt
