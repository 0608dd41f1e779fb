#pragma once

// The row records of the four tables, their insert forms (each column either
// absent or present with a value) and the conversions between them and the
// application's records. Dates are stored as whole seconds since the epoch and
// read back as local date-times; enumerations by name; maps and sets as JSON.

#include "common/record.h"
#include "database/sql_value.h"
#include "enum/enums.h"
#include "models/clash_config/rule.h"
#include "models/profile/profile.h"
#include "models/profile/profile_rule_link.h"
#include "models/script.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace SQLite {
class Statement;
}

struct RawProfile {
    qint64 id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<QDateTime> lastUpdateDate;
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    qint64 autoUpdateDurationMillis = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    OrderedStringMap selectedMap;
    OrderedStringSet unfoldSet;
    std::optional<qint64> order;

// clang-format off
#define RAW_PROFILE_FIELDS(F)                                                                              \
    F(id, "id", Skip) F(label, "label", Skip) F(currentGroupName, "currentGroupName", Skip) F(url, "url", Skip) \
    F(lastUpdateDate, "lastUpdateDate", Skip) F(overwriteType, "overwriteType", Skip)                      \
    F(scriptId, "scriptId", Skip) F(autoUpdateDurationMillis, "autoUpdateDurationMillis", Skip)             \
    F(subscriptionInfo, "subscriptionInfo", Skip) F(autoUpdate, "autoUpdate", Skip)                         \
    F(selectedMap, "selectedMap", Skip) F(unfoldSet, "unfoldSet", Skip) F(order, "order", Skip)
    // clang-format on
    PELKO_RECORD(RawProfile, RAW_PROFILE_FIELDS)
#undef RAW_PROFILE_FIELDS

    // The columns in declared order; throws when a row does not read.
    static constexpr const char *selectColumns =
        R"("id", "label", "current_group_name", "url", "last_update_date", "overwrite_type", "script_id", )"
        R"("auto_update_duration_millis", "subscription_info", "auto_update", "selected_map", "unfold_set", "order")";
    [[nodiscard]] static RawProfile fromRow(SQLite::Statement &q, int first = 0);
};

struct RawScript {
    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;

#define RAW_SCRIPT_FIELDS(F) F(id, "id", Skip) F(label, "label", Skip) F(lastUpdateTime, "lastUpdateTime", Skip)
    PELKO_RECORD(RawScript, RAW_SCRIPT_FIELDS)
#undef RAW_SCRIPT_FIELDS

    static constexpr const char *selectColumns = R"("id", "label", "last_update_time")";
    [[nodiscard]] static RawScript fromRow(SQLite::Statement &q, int first = 0);
};

struct RawRule {
    qint64 id = 0;
    QString value;

#define RAW_RULE_FIELDS(F) F(id, "id", Skip) F(value, "value", Skip)
    PELKO_RECORD(RawRule, RAW_RULE_FIELDS)
#undef RAW_RULE_FIELDS

    [[nodiscard]] static RawRule fromRow(SQLite::Statement &q, int first = 0);
};

struct RawProfileRuleLink {
    QString id;
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;

// clang-format off
#define RAW_LINK_FIELDS(F) \
    F(id, "id", Skip) F(profileId, "profileId", Skip) F(ruleId, "ruleId", Skip) F(scene, "scene", Skip) F(order, "order", Skip)
    // clang-format on
    PELKO_RECORD(RawProfileRuleLink, RAW_LINK_FIELDS)
#undef RAW_LINK_FIELDS

    static constexpr const char *selectColumns = R"("id", "profile_id", "rule_id", "scene", "order")";
    [[nodiscard]] static RawProfileRuleLink fromRow(SQLite::Statement &q, int first = 0);
};

// Insert forms. An absent member is an absent column: untouched on update,
// NULL on insert. For a NULL column a present value may itself be none.
template <class T>
using Present = std::optional<T>;

struct ProfilesCompanion {
    Present<qint64> id;
    Present<QString> label;
    Present<std::optional<QString>> currentGroupName;
    Present<QString> url;
    Present<std::optional<QDateTime>> lastUpdateDate;
    Present<OverwriteType> overwriteType;
    Present<std::optional<qint64>> scriptId;
    Present<qint64> autoUpdateDurationMillis;
    Present<std::optional<SubscriptionInfo>> subscriptionInfo;
    Present<bool> autoUpdate;
    Present<OrderedStringMap> selectedMap;
    Present<OrderedStringSet> unfoldSet;
    Present<std::optional<qint64>> order;

    [[nodiscard]] QList<SqlColumn> columns() const;
    // Every column an insert needs; the converted ones are not checked.
    [[nodiscard]] QString missingRequired() const;
    [[nodiscard]] QString toString() const;
};

struct ScriptsCompanion {
    Present<qint64> id;
    Present<QString> label;
    Present<QDateTime> lastUpdateTime;

    [[nodiscard]] QList<SqlColumn> columns() const;
    [[nodiscard]] QString missingRequired() const;
    [[nodiscard]] QString toString() const;
};

struct RulesCompanion {
    Present<qint64> id;
    Present<QString> value;

    [[nodiscard]] QList<SqlColumn> columns() const;
    [[nodiscard]] QString missingRequired() const;
    [[nodiscard]] QString toString() const;
};

struct ProfileRuleLinksCompanion {
    Present<QString> id;
    Present<std::optional<qint64>> profileId;
    Present<qint64> ruleId;
    Present<std::optional<RuleScene>> scene;
    Present<std::optional<QString>> order;
    // SQLite's own row id of the link table; the client never sets it.
    Present<qint64> rowid;

    [[nodiscard]] QList<SqlColumn> columns() const;
    [[nodiscard]] QString missingRequired() const;
    [[nodiscard]] QString toString() const;
};

namespace RawProfilExt {
Profile toProfile(const RawProfile &row);
}
namespace ProfilesCompanionExt {
// All thirteen columns; `order` when given, else the profile's own.
ProfilesCompanion toCompanion(const Profile &profile, std::optional<std::optional<qint64>> order = std::nullopt);
}  // namespace ProfilesCompanionExt
namespace RawScriptExt {
Script toScript(const RawScript &row);
}
namespace ScriptsCompanionExt {
ScriptsCompanion toCompanion(const Script &script);
}
namespace RawRuleExt {
Rule toRule(const RawRule &row, const std::optional<QString> &order = std::nullopt);
}
namespace RulesCompanionExt {
RulesCompanion toCompanion(const Rule &rule);
}
namespace RawProfileRuleLinkExt {
ProfileRuleLink toLink(const RawProfileRuleLink &row);
}
namespace ProfileRuleLinksCompanionExt {
ProfileRuleLinksCompanion toCompanion(const ProfileRuleLink &link);
}

namespace DbDate {
// Whole seconds since the epoch; the fraction is dropped.
qint64 toSql(const QDateTime &t);
QDateTime fromSql(qint64 seconds);  // local time
}  // namespace DbDate
