/*
 * Moves values between SQLite rows, the raw row records, the insert forms and the application's
 * records. On the way in, fromRow picks a readColumn overload by each member's type, and the to...
 * functions copy the result into an application record. On the way out, toCompanion fills a form
 * and columns() turns its present members into values through columnValue. The column lists in the
 * header drive all of these through the macros below, so a new column type needs both a readColumn
 * and a columnValue overload. A value that cannot be read throws, which Database turns into the
 * error of the future.
 */
#include "database/rows.h"

#include "models/column_converters.h"

#include <SQLiteCpp/Statement.h>

#include <stdexcept>

namespace {

// Being noreturn, it lets enumFrom and converted dereference their value right after the check.
[[noreturn]] void unreadable(const char *column, const QString &detail) {
    throw std::runtime_error(std::string("column ") + column + ": " + detail.toStdString());
}

// A stored name that matches no enumerator fails the read; there is no fallback value.
template <class E>
E enumFrom(const QString &name, const char *column) {
    const auto value = pelko::enumFromName<E>(name);
    if (!value) unreadable(column, pelko::metaOf<E>().unsupportedMessage(name));
    return *value;
}

// Takes the result by value so that its data can be moved out; a failed conversion throws with the
// converter's own message.
template <class T>
T converted(Result<T> r, const char *column) {
    if (!r) unreadable(column, r.message);
    return std::move(*r.data);
}

// How a row member is read from its column, by the member's type. Dates are
// whole seconds since the epoch, enumerations their names, maps, sets and the
// subscription information JSON text.
void readColumn(SQLite::Statement &q, int i, const char *, qint64 &out) { out = Sql::requireInt(q, i); }
void readColumn(SQLite::Statement &q, int i, const char *, QString &out) { out = Sql::requireText(q, i); }
void readColumn(SQLite::Statement &q, int i, const char *, std::optional<qint64> &out) { out = Sql::optionalInt(q, i); }
void readColumn(SQLite::Statement &q, int i, const char *, std::optional<QString> &out) {
    out = Sql::optionalText(q, i);
}
// Any nonzero integer reads as true, while columnValue writes just 0 or 1.
void readColumn(SQLite::Statement &q, int i, const char *, bool &out) { out = Sql::requireInt(q, i) != 0; }
void readColumn(SQLite::Statement &q, int i, const char *, QDateTime &out) {
    out = DbDate::fromSql(Sql::requireInt(q, i));
}
// NULL and 0 differ: NULL gives no date, 0 gives the epoch itself.
void readColumn(SQLite::Statement &q, int i, const char *, std::optional<QDateTime> &out) {
    const auto seconds = Sql::optionalInt(q, i);
    out = seconds ? std::optional<QDateTime>(DbDate::fromSql(*seconds)) : std::nullopt;
}
template <pelko::PelkoEnum E>
void readColumn(SQLite::Statement &q, int i, const char *column, E &out) {
    out = enumFrom<E>(Sql::requireText(q, i), column);
}
// Only NULL reads as none; a name that is present but unknown still throws.
template <pelko::PelkoEnum E>
void readColumn(SQLite::Statement &q, int i, const char *column, std::optional<E> &out) {
    const auto name = Sql::optionalText(q, i);
    out = name ? std::optional<E>(enumFrom<E>(*name, column)) : std::nullopt;
}
void readColumn(SQLite::Statement &q, int i, const char *column, OrderedStringMap &out) {
    out = OrderedStringMap(converted(StringMapConverter::fromSql(Sql::requireText(q, i)), column));
}
void readColumn(SQLite::Statement &q, int i, const char *column, OrderedStringSet &out) {
    out = OrderedStringSet(converted(StringSetConverter::fromSql(Sql::requireText(q, i)), column));
}
// NULL is handed on to the converter, which takes optional text, so the converter decides what an
// absent value means.
void readColumn(SQLite::Statement &q, int i, const char *column, std::optional<SubscriptionInfo> &out) {
    out = converted(SubscriptionInfoConverter::fromSql(Sql::optionalText(q, i)), column);
}

// And how it is written; an absent optional value is NULL.
SqlValue columnValue(qint64 v) { return v; }
SqlValue columnValue(const QString &v) { return v; }
SqlValue columnValue(bool v) { return qint64(v ? 1 : 0); }
SqlValue columnValue(const QDateTime &v) { return DbDate::toSql(v); }
template <pelko::PelkoEnum E>
SqlValue columnValue(E v) {
    return pelko::enumName(v);
}
SqlValue columnValue(const OrderedStringMap &v) { return StringMapConverter::toSql(v.entries()); }
SqlValue columnValue(const OrderedStringSet &v) { return StringSetConverter::toSql(v.values()); }
// As a non-template this overload wins over the optional template below, which would look for a
// columnValue of a plain SubscriptionInfo, and there is none.
SqlValue columnValue(const std::optional<SubscriptionInfo> &v) {
    const auto text = SubscriptionInfoConverter::toSql(v);
    return text ? SqlValue(*text) : SqlValue();
}
// Must stay below the overloads it calls: for a built-in type such as qint64, a template finds
// only the functions declared before it. It unwraps the inner optional of a form member, the outer
// one being unwrapped by PELKO_FORM_COLUMN_. A scriptId that is present but none thus becomes a
// NULL value, while an absent scriptId gives no column at all.
template <class T>
SqlValue columnValue(const std::optional<T> &v) {
    return v ? columnValue(*v) : SqlValue();
}

// Text form of an insert form: present columns only.
QString formText(const char *name, const QList<SqlColumn> &columns) {
    pelko::record::TextBuilder b(name);
    for (const SqlColumn &c : columns) b.add(c.name, Sql::describe(c.value));
    return b.finish();
}

// Returns an empty string when nothing is missing, which callers test with isEmpty(). With label
// and url absent it gives "missing required column: label, url".
QString missing(std::initializer_list<std::pair<const char *, bool>> required) {
    QStringList names;
    for (const auto &[name, present] : required)
        if (!present) names.push_back(QString::fromLatin1(name));
    return names.isEmpty() ? QString() : QStringLiteral("missing required column: ") + names.join(QStringLiteral(", "));
}

}  // namespace

// clang-format off
#define PELKO_ROW_READ_(member, column, mode, copy) readColumn(q, i++, column, r.member);
// The row and copy macros rely on local names in the functions that expand them: q, i and r for
// reading, c for a form, from and to for a copy. Renaming one of those locals breaks the
// expansion.
#define PELKO_FORM_COLUMN_(member, column, mode, copy) if (member) c.push_back({column, columnValue(*member)});
#define PELKO_COPY_Copied_(member) to.member = from.member;
// Expands to nothing, so a Converted member keeps its default unless the function sets it by hand
// after the list.
#define PELKO_COPY_Converted_(member)
// Pastes the list's last field into a macro name: Copied selects PELKO_COPY_Copied_, Converted
// selects PELKO_COPY_Converted_.
#define PELKO_COPY_(member, column, mode, copy) PELKO_COPY_##copy##_(member)
// clang-format on

namespace DbDate {
// A time 1500 ms after the epoch is stored as 1, so a date with a fraction does not compare equal
// after a round trip.
qint64 toSql(const QDateTime &t) { return t.toSecsSinceEpoch(); }
QDateTime fromSql(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }
}  // namespace DbDate

// `i` is the index of the record's first column and goes up by one per list entry, so the SELECT
// must name the columns in list order without gaps. Starting at 0, id is read from 0, label from 1
// and order from 12.
RawProfile RawProfile::fromRow(SQLite::Statement &q, int i) {
    RawProfile r;
    PROFILE_COLUMNS(PELKO_ROW_READ_)
    return r;
}

RawScript RawScript::fromRow(SQLite::Statement &q, int i) {
    RawScript r;
    SCRIPT_COLUMNS(PELKO_ROW_READ_)
    return r;
}

// Reads two columns only; a query may append more after them, as the rule queries do with the
// link's order at index 2.
RawRule RawRule::fromRow(SQLite::Statement &q, int i) {
    RawRule r;
    RULE_COLUMNS(PELKO_ROW_READ_)
    return r;
}

RawProfileRuleLink RawProfileRuleLink::fromRow(SQLite::Statement &q, int i) {
    RawProfileRuleLink r;
    PROFILE_RULE_LINK_COLUMNS(PELKO_ROW_READ_)
    return r;
}

// Lists the present members in column order. A member holding none is still listed, with NULL, and
// so overwrites the stored value on update.
QList<SqlColumn> ProfilesCompanion::columns() const {
    QList<SqlColumn> c;
    PROFILE_COLUMNS(PELKO_FORM_COLUMN_)
    return c;
}

// An absent id, overwrite_type, selected_map or unfold_set is not reported here.
QString ProfilesCompanion::missingRequired() const {
    return missing({{"label", label.has_value()},
                    {"url", url.has_value()},
                    {"auto_update_duration_millis", autoUpdateDurationMillis.has_value()},
                    {"auto_update", autoUpdate.has_value()}});
}

QString ProfilesCompanion::toString() const { return formText("ProfilesCompanion", columns()); }

QList<SqlColumn> ScriptsCompanion::columns() const {
    QList<SqlColumn> c;
    SCRIPT_COLUMNS(PELKO_FORM_COLUMN_)
    return c;
}

QString ScriptsCompanion::missingRequired() const {
    return missing({{"label", label.has_value()}, {"last_update_time", lastUpdateTime.has_value()}});
}

QString ScriptsCompanion::toString() const { return formText("ScriptsCompanion", columns()); }

QList<SqlColumn> RulesCompanion::columns() const {
    QList<SqlColumn> c;
    RULE_COLUMNS(PELKO_FORM_COLUMN_)
    return c;
}

QString RulesCompanion::missingRequired() const { return missing({{"value", value.has_value()}}); }

QString RulesCompanion::toString() const { return formText("RulesCompanion", columns()); }

// rowid is not in the column list, so it is not written even when the form holds one.
QList<SqlColumn> ProfileRuleLinksCompanion::columns() const {
    QList<SqlColumn> c;
    PROFILE_RULE_LINK_COLUMNS(PELKO_FORM_COLUMN_)
    return c;
}

// The id is a text key that the form must supply; toCompanion derives it from the link. An absent
// profile_id is accepted.
QString ProfileRuleLinksCompanion::missingRequired() const {
    return missing({{"id", id.has_value()}, {"rule_id", ruleId.has_value()}});
}

QString ProfileRuleLinksCompanion::toString() const { return formText("ProfileRuleLinksCompanion", columns()); }

namespace RawProfilExt {
// The duration is a plain millisecond count in the row and a chrono value in the profile, hence
// the conversion by hand.
Profile toProfile(const RawProfile &from) {
    Profile to;
    PROFILE_COLUMNS(PELKO_COPY_)
    to.autoUpdateDuration = std::chrono::milliseconds(from.autoUpdateDurationMillis);
    return to;
}
}  // namespace RawProfilExt

namespace ProfilesCompanionExt {
// The two optionals of `order` mean different things: an outer none keeps the profile's own order,
// an inner none stores NULL. Every member of the form ends up present, so an upsert with it
// replaces the whole row.
ProfilesCompanion toCompanion(const Profile &from, std::optional<std::optional<qint64>> order) {
    ProfilesCompanion to;
    PROFILE_COLUMNS(PELKO_COPY_)
    to.autoUpdateDurationMillis =
        qint64(std::chrono::duration_cast<std::chrono::milliseconds>(from.autoUpdateDuration).count());
    // Runs after the list has copied the profile's order: with 7 in the profile and 2 given, the
    // form holds 2.
    if (order) to.order = *order;
    return to;
}
}  // namespace ProfilesCompanionExt

namespace RawScriptExt {
Script toScript(const RawScript &from) {
    Script to;
    SCRIPT_COLUMNS(PELKO_COPY_)
    return to;
}
}  // namespace RawScriptExt

namespace ScriptsCompanionExt {
ScriptsCompanion toCompanion(const Script &from) {
    ScriptsCompanion to;
    SCRIPT_COLUMNS(PELKO_COPY_)
    return to;
}
}  // namespace ScriptsCompanionExt

namespace RawRuleExt {
// The order is no column of the rules table; it belongs to the link, so a caller that joined the
// two passes it in.
Rule toRule(const RawRule &from, const std::optional<QString> &order) {
    Rule to;
    RULE_COLUMNS(PELKO_COPY_)
    to.order = order;
    return to;
}
}  // namespace RawRuleExt

namespace RulesCompanionExt {
// The rule's order is left out, having no column here; RulesDao::put stores it with the link
// instead.
RulesCompanion toCompanion(const Rule &from) {
    RulesCompanion to;
    RULE_COLUMNS(PELKO_COPY_)
    return to;
}
}  // namespace RulesCompanionExt

namespace RawProfileRuleLinkExt {
// The row's id is dropped, since toCompanion can make it again from the other columns.
ProfileRuleLink toLink(const RawProfileRuleLink &from) {
    ProfileRuleLink to;
    PROFILE_RULE_LINK_COLUMNS(PELKO_COPY_)
    return to;
}
}  // namespace RawProfileRuleLinkExt

namespace ProfileRuleLinksCompanionExt {
// Sets the id from the link's key, so a link with the same key lands on the same row.
ProfileRuleLinksCompanion toCompanion(const ProfileRuleLink &from) {
    ProfileRuleLinksCompanion to;
    PROFILE_RULE_LINK_COLUMNS(PELKO_COPY_)
    to.id = ProfileRuleLinkExt::key(from);
    return to;
}
}  // namespace ProfileRuleLinksCompanionExt
