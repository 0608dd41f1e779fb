#pragma once

// One proxy profile: a subscription (it has a URL) or a local file (it has
// none). Its configuration text lives in the profile file; everything else
// the client keeps about it is here.

#include "common/record.h"
#include "enum/enums.h"
#include "models/profile/string_collections.h"
#include "models/profile/subscription_info.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace pelko::record {
QString text(std::chrono::microseconds v);
inline size_t hashOf(std::chrono::microseconds v, size_t seed) { return qHash(qint64(v.count()), seed); }
}  // namespace pelko::record

struct Profile {
    qint64 id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<QDateTime> lastUpdateDate;
    std::chrono::microseconds autoUpdateDuration{0};
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    OrderedStringMap selectedMap;
    OrderedStringSet unfoldSet;
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    std::optional<qint64> order;

// clang-format off
#define PROFILE_FIELDS(F)                                                                                     \
    F(id, "id", Required) F(label, "label", Optional) F(currentGroupName, "currentGroupName", Optional)        \
    F(url, "url", Optional) F(lastUpdateDate, "lastUpdateDate", Optional)                                   \
    F(autoUpdateDuration, "autoUpdateDuration", Required) F(subscriptionInfo, "subscriptionInfo", Optional)  \
    F(autoUpdate, "autoUpdate", Optional) F(selectedMap, "selectedMap", Optional)                            \
    F(unfoldSet, "unfoldSet", Optional) F(overwriteType, "overwriteType", Optional)                          \
    F(scriptId, "scriptId", Optional) F(order, "order", Optional)
    // clang-format on
    PELKO_RECORD(Profile, PROFILE_FIELDS)
#undef PROFILE_FIELDS

    // A new profile with a fresh id, refreshed daily.
    [[nodiscard]] static Profile normal(const QString &label = {}, const QString &url = {});

    // All thirteen keys in declaration order, absent values as null; the
    // duration in whole microseconds, the date as ISO-8601 text.
    [[nodiscard]] Json toJson() const;
    // Throws pelko::json::JsonError when a key does not read.
    void readJson(const Json &json);
    [[nodiscard]] static Profile fromJson(const Json &json);
    friend void to_json(Json &j, const Profile &p) { j = p.toJson(); }
    friend void from_json(const Json &j, Profile &p) { p.readJson(j); }

    [[nodiscard]] ProfileType type() const { return url.isEmpty() ? ProfileType::file : ProfileType::url; }
};

namespace ProfileExtension {
// The label trimmed, or the id in decimal when that is blank.
QString realLabel(const Profile &profile);
// The name a notice gives a profile just added: its label, unless that is
// blank or only the id standing in for a missing name (an address that
// sends no file name); then the file name of its address, or its host; the
// id only when the address has neither.
QString addedName(const Profile &profile);
}  // namespace ProfileExtension

namespace ProfilesExt {
std::optional<Profile> getProfile(const QList<Profile> &profiles, qint64 id);
// The list with `profile` stored: replacing the one of the same id in place,
// or appended. The stored profile's label is made unique against the others.
std::pair<QList<Profile>, Profile> copyAndAddProfile(const QList<Profile> &profiles, const Profile &profile);
// The label `label` gets in `profiles` for the profile `id`: unchanged when no
// other profile uses it, else the first free "(n)" form of it.
QString uniqueLabel(const QList<Profile> &profiles, qint64 id, const QString &label);
}  // namespace ProfilesExt
