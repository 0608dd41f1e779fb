#pragma once

#include "database/db_batch.h"
#include "enum/enums.h"
#include "models/clash_config/rule.h"
#include "models/profile/profile_rule_link.h"
#include "common/result.h"

#include <QFuture>
#include <QList>
#include <QSet>

#include <optional>
#include <utility>

class Database;

// Reads and writes of the rules and of the links that put them into lists.
// Every read joins the rules table, so links whose rule is gone never show.
// A rule read through a link carries that link's order key.
class RulesDao {
public:
    explicit RulesDao(Database &db) : _db(db) {}

    // The rules in force for a profile: global links first, then the
    // profile's added links; a rule the profile disables is left out.
    // Within each group by order key descending, keyless last.
    QFuture<Result<QList<Rule>>> allAddedRules(qint64 profileId);
    static QList<Rule> allAddedRules(SQLite::Database &db, qint64 profileId);

    // The rules of one kind of link: with no profile the global ones (any
    // scene), else the profile's links of `scene`. By key, then link id,
    // both descending.
    QFuture<Result<QList<Rule>>> get(std::optional<qint64> profileId = std::nullopt,
                                     std::optional<RuleScene> scene = std::nullopt);
    static QList<Rule> get(SQLite::Database &db, std::optional<qint64> profileId, std::optional<RuleScene> scene);
    QFuture<Result<QList<Rule>>> allProfileAddedRules(qint64 profileId);
    QFuture<Result<QList<Rule>>> allProfileDisabledRules(qint64 profileId);

    // Adds or changes a rule of a profile in one transaction: the rule row,
    // then its added link. A new link takes the rule's order key; an existing
    // link keeps the key it has, so an edited rule stays where it was put.
    QFuture<Result<void>> put(const Rule &rule, qint64 profileId);

    // Sets the key of the profile's added link of the rule; rows changed.
    QFuture<Result<int>> orderProfileAddedRule(qint64 profileId, const QString &key, qint64 ruleId);
    // Several keys of one profile's added links in one batch.
    QFuture<Result<void>> orderProfileAddedRules(qint64 profileId, const QList<std::pair<qint64, QString>> &keys);

    // Deletes the rule rows; their links stay and no longer show.
    QFuture<Result<int>> delAll(const QSet<qint64> &ruleIds);

    QFuture<Result<qint64>> putDisabledLink(qint64 profileId, qint64 ruleId);
    QFuture<Result<bool>> delDisabledLink(qint64 profileId, qint64 ruleId);

    // Every rule row (no key) and every link row, for the backup reader.
    QFuture<Result<QList<Rule>>> allRules();
    QFuture<Result<QList<ProfileRuleLink>>> allLinks();
    static QList<Rule> allRules(SQLite::Database &db);
    static QList<ProfileRuleLink> allLinks(SQLite::Database &db);

    // The tables hold exactly these rules and links.
    static void restoreWithBatch(DbBatch &batch, const QList<Rule> &rules, const QList<ProfileRuleLink> &links);

private:
    Database &_db;
};
