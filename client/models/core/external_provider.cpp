/*
 * Converts provider records between the engine's JSON and ExternalProvider. Both directions are
 * written by hand because the subscription info is not symmetric: reading goes through
 * subscriptionInfoFormCore and its capitalised keys, while writing uses the toJson of
 * SubscriptionInfo.
 */
#include "models/core/external_provider.h"

using pelko::record::FieldMode;
using pelko::record::readField;

Json ExternalProvider::toJson() const {
    Json j = Json::object();
    j["name"] = name;
    j["type"] = type;
    j["path"] = path;
    j["count"] = count;
    // Without subscription info the key is still written, holding null.
    j["subscription-info"] = subscriptionInfo ? subscriptionInfo->toJson() : Json();
    j["vehicle-type"] = vehicleType;
    j["update-at"] = updateAt.toString(Qt::ISODateWithMs);
    return j;
}

void ExternalProvider::readJson(const Json &j) {
    pelko::json::requireKind(j, Json::value_t::object, "object");
    // Read into a local record first, so a missing or mistyped field throws before this object
    // changes.
    ExternalProvider p;
    readField(j, "name", p.name, FieldMode::Required);
    readField(j, "type", p.type, FieldMode::Required);
    readField(j, "path", p.path, FieldMode::Optional);
    readField(j, "count", p.count, FieldMode::Required);
    p.subscriptionInfo = subscriptionInfoFormCore(pelko::json::field(j, "subscription-info"));
    readField(j, "vehicle-type", p.vehicleType, FieldMode::Required);
    readField(j, "update-at", p.updateAt, FieldMode::Required);
    *this = std::move(p);
}

ExternalProvider ExternalProvider::fromJson(const Json &j) {
    ExternalProvider p;
    p.readJson(j);
    return p;
}

std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json *j) {
    // No info and empty info stay distinct: null gives none, while {} gives a record.
    if (j == nullptr || j->is_null()) return std::nullopt;
    pelko::json::requireKind(*j, Json::value_t::object, "object");
    SubscriptionInfo info;
    readField(*j, "Upload", info.upload, FieldMode::Optional);
    readField(*j, "Download", info.download, FieldMode::Optional);
    readField(*j, "Total", info.total, FieldMode::Optional);
    readField(*j, "Expire", info.expire, FieldMode::Optional);
    return info;
}

namespace ExternalProviderExt {
// A provider named "ads" gives "provider_ads"; the type is not part of the key, so providers of
// equal name share it.
QString updatingKey(const ExternalProvider &provider) { return QStringLiteral("provider_") + provider.name; }
}  // namespace ExternalProviderExt
