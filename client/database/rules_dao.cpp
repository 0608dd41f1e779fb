/*
 * Reads and writes rules together with the links that attach them to profiles. A rule's text sits
 * in one table; its order, its scene and the profile it applies to sit in the link, and a link
 * without a profile applies to every profile. Reads therefore join the two tables and take the
 * order from the link. Writes that touch both tables go through a DbBatch, so a rule and its link
 * are committed together or not at all.
 */
#include "database/rules_dao.h"

#include "database/database.h"
#include "database/rows.h"

#include <SQLiteCpp/Statement.h>

#include <stdexcept>

namespace {

QString sceneName(RuleScene scene) { return pelko::enumName(scene); }

// Expects the rule's id and value at columns 0 and 1 and the link's order at 2; each query passed
// in must select them so.
QList<Rule> readRules(SQLite::Statement &q) {
    QList<Rule> out;
    while (q.executeStep()) out.push_back(RawRuleExt::toRule(RawRule::fromRow(q), Sql::optionalText(q, 2)));
    return out;
}

// Throws before anything is written for this form, and the exception fails the surrounding
// transaction.
void upsertChecked(SQLite::Database &db, const char *table, const QString &missing, const QList<SqlColumn> &columns) {
    if (!missing.isEmpty()) throw std::runtime_error(missing.toStdString());
    Sql::upsert(db, table, columns);
}

// Touches only the link with scene added, so a disabled link of the same rule keeps its order.
// Returns the number of rows changed, 0 when the profile has no such link.
int setOrder(SQLite::Database &db, qint64 profileId, qint64 ruleId, const QString &key) {
    SQLite::Statement q(db, R"(UPDATE "profile_rule_mapping" SET "order" = ? )"
                            R"(WHERE "profile_id" = ? AND "rule_id" = ? AND "scene" = ?)");
    q.bind(1, key.toStdString());
    q.bind(2, static_cast<int64_t>(profileId));
    q.bind(3, static_cast<int64_t>(ruleId));
    q.bind(4, sceneName(RuleScene::added).toStdString());
    return q.exec();
}

}  // namespace

// The rules in effect for one profile: the global ones plus its own added ones, minus those it has
// disabled. With rules 1 and 3 global, rule 2 added to profile 5 and rule 3 disabled there,
// profile 5 gets 1 and 2. A rule that is both global and added to the profile comes back twice,
// once per link.
QList<Rule> RulesDao::allAddedRules(SQLite::Database &db, qint64 profileId) {
    // ?1 is numbered because it occurs twice and is bound once. The CASE yields 1 for global links
    // and NULL for the others; SQLite sorts NULL lowest, so descending order puts the global rules
    // first. Within each group the higher order key comes first.
    SQLite::Statement q(db, R"(SELECT r."id", r."value", m."order" FROM "rules" r )"
                            R"(INNER JOIN "profile_rule_mapping" m ON m."rule_id" = r."id" )"
                            R"(WHERE (m."profile_id" IS NULL OR (m."profile_id" = ?1 AND m."scene" = ?2)) )"
                            R"(AND r."id" NOT IN (SELECT d."rule_id" FROM "profile_rule_mapping" d )"
                            R"(WHERE d."profile_id" = ?1 AND d."scene" = ?3) )"
                            R"(ORDER BY CASE WHEN m."profile_id" IS NULL THEN 1 END DESC, m."order" DESC)");
    q.bind(1, static_cast<int64_t>(profileId));
    q.bind(2, sceneName(RuleScene::added).toStdString());
    q.bind(3, sceneName(RuleScene::disabled).toStdString());
    return readRules(q);
}

QFuture<Result<QList<Rule>>> RulesDao::allAddedRules(qint64 profileId) {
    return _db.read<QList<Rule>>([profileId](SQLite::Database &db) { return allAddedRules(db, profileId); });
}

// Without a profile the global links are read and `scene` is ignored. With a profile but no scene,
// only links whose scene is NULL match, not the links of every scene.
QList<Rule> RulesDao::get(SQLite::Database &db, std::optional<qint64> profileId, std::optional<RuleScene> scene) {
    const std::string head = R"(SELECT r."id", r."value", m."order" FROM "rules" r )"
                             R"(INNER JOIN "profile_rule_mapping" m ON m."rule_id" = r."id" )";
    // The link id settles equal order keys, which keeps the result stable between reads. Links
    // without an order come last, as NULL sorts lowest.
    const std::string tail = R"( ORDER BY m."order" DESC, m."id" DESC)";
    if (!profileId) {
        SQLite::Statement q(db, head + R"(WHERE m."profile_id" IS NULL)" + tail);
        return readRules(q);
    }
    // IS rather than = for the scene: comparing with = to a bound NULL would match no row, while
    // for a name IS behaves like =.
    SQLite::Statement q(db, head + R"(WHERE m."profile_id" = ? AND m."scene" IS ?)" + tail);
    q.bind(1, static_cast<int64_t>(*profileId));
    if (scene) q.bind(2, sceneName(*scene).toStdString());
    else q.bind(2);
    return readRules(q);
}

QFuture<Result<QList<Rule>>> RulesDao::get(std::optional<qint64> profileId, std::optional<RuleScene> scene) {
    return _db.read<QList<Rule>>([profileId, scene](SQLite::Database &db) { return get(db, profileId, scene); });
}

QFuture<Result<QList<Rule>>> RulesDao::allProfileAddedRules(qint64 profileId) {
    return get(profileId, RuleScene::added);
}

QFuture<Result<QList<Rule>>> RulesDao::allProfileDisabledRules(qint64 profileId) {
    return get(profileId, RuleScene::disabled);
}

// Adds or updates the rule, then its added link to the profile. Putting a rule again with order
// "b" when the link holds "a" updates the rule's value but leaves "a"; to move it, use
// orderProfileAddedRule.
QFuture<Result<void>> RulesDao::put(const Rule &rule, qint64 profileId) {
    DbBatch batch;
    const RulesCompanion ruleForm = RulesCompanionExt::toCompanion(rule);
    batch.add(DbTable::rules, [ruleForm](SQLite::Database &db) {
        upsertChecked(db, "rules", ruleForm.missingRequired(), ruleForm.columns());
    });
    // Profile and scene are both set here, which is why the statement below may dereference them
    // unchecked.
    const ProfileRuleLink link{profileId, rule.id, RuleScene::added, rule.order};
    batch.add(DbTable::links, [link](SQLite::Database &db) {
        // The key is written only with a new link: on a clash the update
        // leaves "order" alone.
        SQLite::Statement q(db,
                            R"(INSERT INTO "profile_rule_mapping" ("id", "profile_id", "rule_id", "scene", "order") )"
                            R"(VALUES (?, ?, ?, ?, ?) ON CONFLICT ("id") DO UPDATE SET )"
                            R"("profile_id" = excluded."profile_id", "rule_id" = excluded."rule_id", )"
                            R"("scene" = excluded."scene")");
        q.bind(1, ProfileRuleLinkExt::key(link).toStdString());
        q.bind(2, static_cast<int64_t>(*link.profileId));
        q.bind(3, static_cast<int64_t>(link.ruleId));
        q.bind(4, sceneName(*link.scene).toStdString());
        if (link.order) q.bind(5, link.order->toStdString());
        else q.bind(5);
        q.exec();
    });
    return _db.commit(std::move(batch));
}

// Succeeds with 0 when the rule has no added link in this profile.
QFuture<Result<int>> RulesDao::orderProfileAddedRule(qint64 profileId, const QString &key, qint64 ruleId) {
    return _db.write<int>(DbTable::links, [profileId, key, ruleId](SQLite::Database &db) {
        return setOrder(db, profileId, ruleId, key);
    });
}

// All keys change in one transaction, so no reader sees a half-reordered list. A rule without an
// added link is passed over without an error, because the count from setOrder is not used.
QFuture<Result<void>> RulesDao::orderProfileAddedRules(qint64 profileId,
                                                       const QList<std::pair<qint64, QString>> &keys) {
    DbBatch batch;
    for (const auto &[ruleId, key] : keys)
        batch.add(DbTable::links,
                  [profileId, ruleId, key](SQLite::Database &db) { setOrder(db, profileId, ruleId, key); });
    return _db.commit(std::move(batch));
}

QFuture<Result<int>> RulesDao::delAll(const QSet<qint64> &ruleIds) {
    const QList<qint64> ids(ruleIds.begin(), ruleIds.end());
    return _db.write<int>(DbTable::rules, [ids](SQLite::Database &db) { return Sql::deleteIdsIn(db, "rules", ids); });
}

// The key comes from profile, rule and scene, so disabling the same rule twice ends on the same
// link. The empty order is still a present column and is written as NULL.
QFuture<Result<qint64>> RulesDao::putDisabledLink(qint64 profileId, qint64 ruleId) {
    const auto form =
        ProfileRuleLinksCompanionExt::toCompanion(ProfileRuleLink{profileId, ruleId, RuleScene::disabled, {}});
    return _db.write<qint64>(DbTable::links, [form](SQLite::Database &db) {
        if (const QString m = form.missingRequired(); !m.isEmpty()) throw std::runtime_error(m.toStdString());
        return Sql::upsert(db, "profile_rule_mapping", form.columns());
    });
}

// Builds the key from the same three parts as putDisabledLink; the two must agree or the link is
// not found. The result is false, not an error, when there was no such link.
QFuture<Result<bool>> RulesDao::delDisabledLink(qint64 profileId, qint64 ruleId) {
    const QString key = ProfileRuleLinkExt::key(profileId, ruleId, RuleScene::disabled);
    return _db.write<bool>(DbTable::links, [key](SQLite::Database &db) {
        SQLite::Statement q(db, R"(DELETE FROM "profile_rule_mapping" WHERE "id" = ?)");
        q.bind(1, key.toStdString());
        return q.exec() > 0;
    });
}

// The rules come without an order, which only links carry, and in no guaranteed sequence, as the
// query does not sort.
QList<Rule> RulesDao::allRules(SQLite::Database &db) {
    SQLite::Statement q(db, R"(SELECT "id", "value" FROM "rules")");
    QList<Rule> out;
    while (q.executeStep()) out.push_back(RawRuleExt::toRule(RawRule::fromRow(q)));
    return out;
}

// The select list comes from the same column list as fromRow, so names and indexes stay in step.
QList<ProfileRuleLink> RulesDao::allLinks(SQLite::Database &db) {
    SQLite::Statement q(db,
                        std::string("SELECT ") + RawProfileRuleLink::selectColumns + R"( FROM "profile_rule_mapping")");
    QList<ProfileRuleLink> out;
    while (q.executeStep()) out.push_back(RawProfileRuleLinkExt::toLink(RawProfileRuleLink::fromRow(q)));
    return out;
}

QFuture<Result<QList<Rule>>> RulesDao::allRules() {
    return _db.read<QList<Rule>>([](SQLite::Database &db) { return allRules(db); });
}

QFuture<Result<QList<ProfileRuleLink>>> RulesDao::allLinks() {
    return _db.read<QList<ProfileRuleLink>>([](SQLite::Database &db) { return allLinks(db); });
}

// Makes both tables hold exactly the given rows. Rules go first, so that a link's rule is in place
// before the link is written. With rules 1, 2 and 3 stored and 2 and 4 given, 2 is updated, 4
// inserted, then 1 and 3 deleted. Empty lists still queue the two deletes, so a caller that wants
// empty input to change nothing must check before calling.
void RulesDao::restoreWithBatch(DbBatch &batch, const QList<Rule> &rules, const QList<ProfileRuleLink> &links) {
    QList<qint64> ruleIds;
    for (const Rule &rule : rules) {
        const RulesCompanion form = RulesCompanionExt::toCompanion(rule);
        batch.add(DbTable::rules,
                  [form](SQLite::Database &db) { upsertChecked(db, "rules", form.missingRequired(), form.columns()); });
        ruleIds.push_back(rule.id);
    }
    batch.add(DbTable::rules, [ruleIds](SQLite::Database &db) { Sql::deleteIdsNotIn(db, "rules", ruleIds); });
    QList<QString> keys;
    for (const ProfileRuleLink &link : links) {
        // The form holds every column, so unlike put() this also replaces the order of a link that
        // already exists.
        const ProfileRuleLinksCompanion form = ProfileRuleLinksCompanionExt::toCompanion(link);
        batch.add(DbTable::links, [form](SQLite::Database &db) {
            upsertChecked(db, "profile_rule_mapping", form.missingRequired(), form.columns());
        });
        // toCompanion sets the id of every form, so there is always a value to take.
        keys.push_back(*form.id);
    }
    batch.add(DbTable::links, [keys](SQLite::Database &db) { Sql::deleteIdsNotIn(db, "profile_rule_mapping", keys); });
}
