#include "database/rows.h"

#include "common/column_converters.h"

#include <SQLiteCpp/Statement.h>

#include <stdexcept>

namespace {

[[noreturn]] void unreadable(const char *column, const QString &detail) {
    throw std::runtime_error(std::string("column ") + column + ": " + detail.toStdString());
}

template <class E>
E enumFrom(const QString &name, const char *column) {
    const auto value = pelko::enumFromName<E>(name);
    if (!value) unreadable(column, pelko::metaOf<E>().unsupportedMessage(name));
    return *value;
}

template <class T>
T converted(Result<T> r, const char *column) {
    if (!r) unreadable(column, r.message);
    return std::move(*r.data);
}

SqlValue nullable(const std::optional<qint64> &v) { return v ? SqlValue(*v) : SqlValue(); }
SqlValue nullable(const std::optional<QString> &v) { return v ? SqlValue(*v) : SqlValue(); }

// Text form of an insert form: present columns only.
QString formText(const char *name, const QList<SqlColumn> &columns) {
    pelko::record::TextBuilder b(name);
    for (const SqlColumn &c : columns) b.add(c.name, Sql::describe(c.value));
    return b.finish();
}

QString missing(std::initializer_list<std::pair<const char *, bool>> required) {
    QStringList names;
    for (const auto &[name, present] : required)
        if (!present) names.push_back(QString::fromLatin1(name));
    return names.isEmpty() ? QString() : QStringLiteral("missing required column: ") + names.join(QStringLiteral(", "));
}

}  // namespace

namespace DbDate {
qint64 toSql(const QDateTime &t) { return t.toSecsSinceEpoch(); }
QDateTime fromSql(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }
}  // namespace DbDate

RawProfile RawProfile::fromRow(SQLite::Statement &q, int f) {
    RawProfile r;
    r.id = Sql::requireInt(q, f + 0);
    r.label = Sql::requireText(q, f + 1);
    r.currentGroupName = Sql::optionalText(q, f + 2);
    r.url = Sql::requireText(q, f + 3);
    if (const auto d = Sql::optionalInt(q, f + 4)) r.lastUpdateDate = DbDate::fromSql(*d);
    r.overwriteType = enumFrom<OverwriteType>(Sql::requireText(q, f + 5), "overwrite_type");
    r.scriptId = Sql::optionalInt(q, f + 6);
    r.autoUpdateDurationMillis = Sql::requireInt(q, f + 7);
    r.subscriptionInfo =
        converted(SubscriptionInfoConverter::fromSql(Sql::optionalText(q, f + 8)), "subscription_info");
    r.autoUpdate = Sql::requireInt(q, f + 9) != 0;
    r.selectedMap =
        OrderedStringMap(converted(StringMapConverter::fromSql(Sql::requireText(q, f + 10)), "selected_map"));
    r.unfoldSet = OrderedStringSet(converted(StringSetConverter::fromSql(Sql::requireText(q, f + 11)), "unfold_set"));
    r.order = Sql::optionalInt(q, f + 12);
    return r;
}

RawScript RawScript::fromRow(SQLite::Statement &q, int f) {
    return RawScript{Sql::requireInt(q, f), Sql::requireText(q, f + 1), DbDate::fromSql(Sql::requireInt(q, f + 2))};
}

RawRule RawRule::fromRow(SQLite::Statement &q, int f) {
    return RawRule{Sql::requireInt(q, f), Sql::requireText(q, f + 1)};
}

RawProfileRuleLink RawProfileRuleLink::fromRow(SQLite::Statement &q, int f) {
    RawProfileRuleLink r;
    r.id = Sql::requireText(q, f);
    r.profileId = Sql::optionalInt(q, f + 1);
    r.ruleId = Sql::requireInt(q, f + 2);
    if (const auto scene = Sql::optionalText(q, f + 3)) r.scene = enumFrom<RuleScene>(*scene, "scene");
    r.order = Sql::optionalText(q, f + 4);
    return r;
}

QList<SqlColumn> ProfilesCompanion::columns() const {
    QList<SqlColumn> c;
    if (id) c.push_back({"id", *id});
    if (label) c.push_back({"label", *label});
    if (currentGroupName) c.push_back({"current_group_name", nullable(*currentGroupName)});
    if (url) c.push_back({"url", *url});
    if (lastUpdateDate)
        c.push_back({"last_update_date", *lastUpdateDate ? SqlValue(DbDate::toSql(**lastUpdateDate)) : SqlValue()});
    if (overwriteType) c.push_back({"overwrite_type", pelko::enumName(*overwriteType)});
    if (scriptId) c.push_back({"script_id", nullable(*scriptId)});
    if (autoUpdateDurationMillis) c.push_back({"auto_update_duration_millis", *autoUpdateDurationMillis});
    if (subscriptionInfo)
        c.push_back({"subscription_info", nullable(SubscriptionInfoConverter::toSql(*subscriptionInfo))});
    if (autoUpdate) c.push_back({"auto_update", qint64(*autoUpdate ? 1 : 0)});
    if (selectedMap) c.push_back({"selected_map", StringMapConverter::toSql(selectedMap->entries())});
    if (unfoldSet) c.push_back({"unfold_set", StringSetConverter::toSql(unfoldSet->values())});
    if (order) c.push_back({"order", nullable(*order)});
    return c;
}

QString ProfilesCompanion::missingRequired() const {
    return missing({{"label", label.has_value()},
                    {"url", url.has_value()},
                    {"auto_update_duration_millis", autoUpdateDurationMillis.has_value()},
                    {"auto_update", autoUpdate.has_value()}});
}

QString ProfilesCompanion::toString() const { return formText("ProfilesCompanion", columns()); }

QList<SqlColumn> ScriptsCompanion::columns() const {
    QList<SqlColumn> c;
    if (id) c.push_back({"id", *id});
    if (label) c.push_back({"label", *label});
    if (lastUpdateTime) c.push_back({"last_update_time", DbDate::toSql(*lastUpdateTime)});
    return c;
}

QString ScriptsCompanion::missingRequired() const {
    return missing({{"label", label.has_value()}, {"last_update_time", lastUpdateTime.has_value()}});
}

QString ScriptsCompanion::toString() const { return formText("ScriptsCompanion", columns()); }

QList<SqlColumn> RulesCompanion::columns() const {
    QList<SqlColumn> c;
    if (id) c.push_back({"id", *id});
    if (value) c.push_back({"value", *value});
    return c;
}

QString RulesCompanion::missingRequired() const { return missing({{"value", value.has_value()}}); }

QString RulesCompanion::toString() const { return formText("RulesCompanion", columns()); }

QList<SqlColumn> ProfileRuleLinksCompanion::columns() const {
    QList<SqlColumn> c;
    if (id) c.push_back({"id", *id});
    if (profileId) c.push_back({"profile_id", nullable(*profileId)});
    if (ruleId) c.push_back({"rule_id", *ruleId});
    if (scene) c.push_back({"scene", *scene ? SqlValue(pelko::enumName(**scene)) : SqlValue()});
    if (order) c.push_back({"order", nullable(*order)});
    return c;
}

QString ProfileRuleLinksCompanion::missingRequired() const {
    return missing({{"id", id.has_value()}, {"rule_id", ruleId.has_value()}});
}

QString ProfileRuleLinksCompanion::toString() const { return formText("ProfileRuleLinksCompanion", columns()); }

namespace RawProfilExt {
Profile toProfile(const RawProfile &row) {
    Profile p;
    p.id = row.id;
    p.label = row.label;
    p.currentGroupName = row.currentGroupName;
    p.url = row.url;
    p.lastUpdateDate = row.lastUpdateDate;
    p.autoUpdateDuration = std::chrono::milliseconds(row.autoUpdateDurationMillis);
    p.subscriptionInfo = row.subscriptionInfo;
    p.autoUpdate = row.autoUpdate;
    p.selectedMap = row.selectedMap;
    p.unfoldSet = row.unfoldSet;
    p.overwriteType = row.overwriteType;
    p.scriptId = row.scriptId;
    p.order = row.order;
    return p;
}
}  // namespace RawProfilExt

namespace ProfilesCompanionExt {
ProfilesCompanion toCompanion(const Profile &p, std::optional<std::optional<qint64>> order) {
    ProfilesCompanion c;
    c.id = p.id;
    c.label = p.label;
    c.currentGroupName = p.currentGroupName;
    c.url = p.url;
    c.lastUpdateDate = p.lastUpdateDate;
    c.overwriteType = p.overwriteType;
    c.scriptId = p.scriptId;
    c.autoUpdateDurationMillis =
        qint64(std::chrono::duration_cast<std::chrono::milliseconds>(p.autoUpdateDuration).count());
    c.subscriptionInfo = p.subscriptionInfo;
    c.autoUpdate = p.autoUpdate;
    c.selectedMap = p.selectedMap;
    c.unfoldSet = p.unfoldSet;
    c.order = order ? *order : p.order;
    return c;
}
}  // namespace ProfilesCompanionExt

namespace RawScriptExt {
Script toScript(const RawScript &row) { return Script{row.id, row.label, row.lastUpdateTime}; }
}  // namespace RawScriptExt

namespace ScriptsCompanionExt {
ScriptsCompanion toCompanion(const Script &s) { return ScriptsCompanion{s.id, s.label, s.lastUpdateTime}; }
}  // namespace ScriptsCompanionExt

namespace RawRuleExt {
Rule toRule(const RawRule &row, const std::optional<QString> &order) { return Rule{row.id, row.value, order}; }
}  // namespace RawRuleExt

namespace RulesCompanionExt {
RulesCompanion toCompanion(const Rule &rule) { return RulesCompanion{rule.id, rule.value}; }
}  // namespace RulesCompanionExt

namespace RawProfileRuleLinkExt {
ProfileRuleLink toLink(const RawProfileRuleLink &row) {
    return ProfileRuleLink{row.profileId, row.ruleId, row.scene, row.order};
}
}  // namespace RawProfileRuleLinkExt

namespace ProfileRuleLinksCompanionExt {
ProfileRuleLinksCompanion toCompanion(const ProfileRuleLink &link) {
    ProfileRuleLinksCompanion c;
    c.id = ProfileRuleLinkExt::key(link);
    c.profileId = link.profileId;
    c.ruleId = link.ruleId;
    c.scene = link.scene;
    c.order = link.order;
    return c;
}
}  // namespace ProfileRuleLinksCompanionExt
