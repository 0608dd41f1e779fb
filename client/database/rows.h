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

// Each table's columns, once, in column order. An entry is the row member, the
// column's name (in the key place: rows have no JSON form here), Skip, and how
// the member reaches the application's record: Copied (a member of the same
// name and type there) or Converted (by hand, in rows.cpp). The lists make the
// row records' text form and hash, the select lists, the row readers, the
// columns an insert form writes and the plain copies between rows and records;
// how a value is stored follows from the member's type.
// clang-format off
#define PROFILE_COLUMNS(F)                                                                                        \
    F(id, "id", Skip, Copied) F(label, "label", Skip, Copied)                                                     \
    F(currentGroupName, "current_group_name", Skip, Copied) F(url, "url", Skip, Copied)                           \
    F(lastUpdateDate, "last_update_date", Skip, Copied) F(overwriteType, "overwrite_type", Skip, Copied)          \
    F(scriptId, "script_id", Skip, Copied)                                                                        \
    F(autoUpdateDurationMillis, "auto_update_duration_millis", Skip, Converted)                                   \
    F(subscriptionInfo, "subscription_info", Skip, Copied) F(autoUpdate, "auto_update", Skip, Copied)             \
    F(selectedMap, "selected_map", Skip, Copied) F(unfoldSet, "unfold_set", Skip, Copied)                         \
    F(order, "order", Skip, Copied)
#define SCRIPT_COLUMNS(F) \
    F(id, "id", Skip, Copied) F(label, "label", Skip, Copied) F(lastUpdateTime, "last_update_time", Skip, Copied)
#define RULE_COLUMNS(F) F(id, "id", Skip, Copied) F(value, "value", Skip, Copied)
// The link's id is its key, made from the other columns.
#define PROFILE_RULE_LINK_COLUMNS(F)                                                                              \
    F(id, "id", Skip, Converted) F(profileId, "profile_id", Skip, Copied) F(ruleId, "rule_id", Skip, Copied)      \
    F(scene, "scene", Skip, Copied) F(order, "order", Skip, Copied)

// The quoted column names joined by ", ", for a SELECT in column order.
#define PELKO_ROW_SELECT_COLUMN_(member, column, ...) ", \"" column "\""
#define PELKO_ROW_SELECT(COLUMNS) (COLUMNS(PELKO_ROW_SELECT_COLUMN_) + 2)
// clang-format on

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

    PELKO_RECORD(RawProfile, PROFILE_COLUMNS)

    static constexpr const char *selectColumns = PELKO_ROW_SELECT(PROFILE_COLUMNS);
    // Throws when a row does not read.
    [[nodiscard]] static RawProfile fromRow(SQLite::Statement &q, int first = 0);
};

struct RawScript {
    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;

    PELKO_RECORD(RawScript, SCRIPT_COLUMNS)

    static constexpr const char *selectColumns = PELKO_ROW_SELECT(SCRIPT_COLUMNS);
    [[nodiscard]] static RawScript fromRow(SQLite::Statement &q, int first = 0);
};

struct RawRule {
    qint64 id = 0;
    QString value;

    PELKO_RECORD(RawRule, RULE_COLUMNS)

    static constexpr const char *selectColumns = PELKO_ROW_SELECT(RULE_COLUMNS);
    [[nodiscard]] static RawRule fromRow(SQLite::Statement &q, int first = 0);
};

struct RawProfileRuleLink {
    QString id;
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;

    PELKO_RECORD(RawProfileRuleLink, PROFILE_RULE_LINK_COLUMNS)

    static constexpr const char *selectColumns = PELKO_ROW_SELECT(PROFILE_RULE_LINK_COLUMNS);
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
