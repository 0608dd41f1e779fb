/*
 * Creates profiles, converts them to and from JSON, and works out their names and their place in a
 * list. Reading fills a fresh profile and replaces the target only at the end, so a failed read
 * changes nothing. The list helpers work on copies and return the result, leaving it to the caller
 * to keep it. Labels are made unique when a profile is stored, not when it is created or read.
 */
#include "models/profile/profile.h"

#include "common/snowflake.h"
#include "common/string_ext.h"
#include "common/utils.h"

#include <QUrl>

namespace pelko::record {
// The unit is part of the text: 1500 microseconds give "1500us".
QString text(std::chrono::microseconds v) { return QString::number(v.count()) + QStringLiteral("us"); }
}  // namespace pelko::record

Profile Profile::normal(const QString &label, const QString &url) {
    Profile p;
    p.id = Snowflake::instance().id();
    p.label = label;
    p.url = url;
    // One day; the assignment converts it to the field's microseconds, 86'400'000'000, which is
    // also the number toJson writes.
    p.autoUpdateDuration = std::chrono::seconds(86'400);
    return p;
}

Json Profile::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["label"] = label;
    j["currentGroupName"] = currentGroupName;
    j["url"] = url;
    j["lastUpdateDate"] = lastUpdateDate;
    j["autoUpdateDuration"] = qint64(autoUpdateDuration.count());
    // The key is written even without a value, as null, so the set of keys stays the same for each
    // profile.
    j["subscriptionInfo"] = subscriptionInfo ? subscriptionInfo->toJson() : Json(nullptr);
    j["autoUpdate"] = autoUpdate;
    Json map = Json::object();
    for (const auto &[k, v] : selectedMap.entries()) map[k.toStdString()] = v;
    j["selectedMap"] = map;
    j["unfoldSet"] = unfoldSet.values();
    j["overwriteType"] = overwriteType;
    j["scriptId"] = scriptId;
    j["order"] = order;
    return j;
}

void Profile::readJson(const Json &j) {
    using namespace pelko::json;
    using pelko::record::FieldMode;
    using pelko::record::readField;
    requireKind(j, Json::value_t::object, "object");
    Profile p;
    readField(j, "id", p.id, FieldMode::Required);
    readField(j, "label", p.label, FieldMode::Optional);
    readField(j, "currentGroupName", p.currentGroupName, FieldMode::Optional);
    readField(j, "url", p.url, FieldMode::Optional);
    readField(j, "lastUpdateDate", p.lastUpdateDate, FieldMode::Optional);
    // The stored number is in microseconds, matching toJson; reading it as seconds would stretch
    // one day to a million days.
    qint64 micros = 0;
    readField(j, "autoUpdateDuration", micros, FieldMode::Required);
    p.autoUpdateDuration = std::chrono::microseconds(micros);
    readField(j, "subscriptionInfo", p.subscriptionInfo, FieldMode::Optional);
    readField(j, "autoUpdate", p.autoUpdate, FieldMode::Optional);
    QList<std::pair<QString, QString>> entries;
    // Read by hand, entry by entry, to build the ordered map. The error is thrown again with the
    // key in front, so the message names the place; without the key the map stays empty.
    if (const Json *m = field(j, "selectedMap")) {
        try {
            requireKind(*m, Json::value_t::object, "object");
            for (auto it = m->begin(); it != m->end(); ++it) {
                QString v;
                read(it.value(), v);
                entries.push_back({QString::fromStdString(it.key()), v});
            }
        } catch (const JsonError &e) {
            throw JsonError(QStringLiteral("selectedMap: ") + e.message());
        }
    }
    p.selectedMap = OrderedStringMap(entries);
    QList<QString> members;
    readField(j, "unfoldSet", members, FieldMode::Optional);
    // JSON has no set, so the members travel as an array and are gathered into the set here.
    p.unfoldSet = OrderedStringSet(members);
    readField(j, "overwriteType", p.overwriteType, FieldMode::Optional);
    readField(j, "scriptId", p.scriptId, FieldMode::Optional);
    readField(j, "order", p.order, FieldMode::Optional);
    *this = std::move(p);
}

Profile Profile::fromJson(const Json &json) {
    Profile p;
    p.readJson(json);
    return p;
}

namespace ProfileExtension {
QString realLabel(const Profile &profile) {
    const QString trimmed = profile.label.trimmed();
    return trimmed.isEmpty() ? QString::number(profile.id) : trimmed;
}

QString addedName(const Profile &profile) {
    const QString label = profile.label.trimmed();
    if (!label.isEmpty() && label != QString::number(profile.id)) return label;
    const QUrl address(profile.url);
    if (const QString file = address.fileName(); !file.isEmpty()) return file;
    if (const QString host = address.host(); !host.isEmpty()) return host;
    return realLabel(profile);
}
}  // namespace ProfileExtension

namespace ProfilesExt {

std::optional<Profile> getProfile(const QList<Profile> &profiles, qint64 id) {
    for (const Profile &p : profiles)
        if (p.id == id) return p;
    return std::nullopt;
}

QString uniqueLabel(const QList<Profile> &profiles, qint64 id, const QString &label) {
    // The profile's own entry is left out, so saving it again under the same label does not count
    // as a clash. The comparison is exact, including case.
    const auto taken = [&](const QString &candidate) {
        for (const Profile &p : profiles)
            if (p.id != id && p.label == candidate) return true;
        return false;
    };
    QString candidate = StringNullExt::takeFirstValid(label, {QString::number(id)});
    if (!taken(candidate)) return label;
    // Each round derives the next label from the last one tried, until no other profile has it.
    do candidate = Utils::getOverwriteLabel(candidate);
    while (taken(candidate));
    return candidate;
}

// The stored profile is returned next to the list because its label may differ from the one passed
// in; callers should go on with that one.
std::pair<QList<Profile>, Profile> copyAndAddProfile(const QList<Profile> &profiles, const Profile &profile) {
    Profile stored = profile;
    stored.label = uniqueLabel(profiles, profile.id, profile.label);
    QList<Profile> next = profiles;
    for (Profile &p : next) {
        if (p.id == stored.id) {
            p = stored;
            return {next, stored};
        }
    }
    next.push_back(stored);
    return {next, stored};
}

}  // namespace ProfilesExt
