#pragma once

// The rule override lists: global rules, one profile's added rules, the ids of
// the global rules one profile switches off, and the rules in force for a
// profile. Each follows a watched query; the profile ones are made when first
// asked for and dropped when the last holder lets go. Operations change the
// cell first and write the tables without waiting.

#include "database/watched_query.h"
#include "models/clash_config/rule.h"
#include "providers/cells/async_cell.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class GlobalRules {
public:
    static constexpr const char *name = "globalRulesProvider";
    explicit GlobalRules(Database &db);
    [[nodiscard]] AsyncValue<QList<Rule>> state() const { return _state.state(); }
    [[nodiscard]] AsyncCell<QList<Rule>> &cell() { return _state; }

private:
    AsyncCell<QList<Rule>> _state;
    WatchedQuery<QList<Rule>> _stream;
};

class ProfileAddedRules {
public:
    static constexpr const char *name = "profileAddedRulesProvider";
    ProfileAddedRules(Database &db, qint64 profileId);
    [[nodiscard]] AsyncValue<QList<Rule>> state() const { return _state.state(); }
    [[nodiscard]] AsyncCell<QList<Rule>> &cell() { return _state; }
    [[nodiscard]] QString toString() const;

    // An edited rule is replaced in place and keeps its key; a new one goes
    // on top, with a key above the current top so it stays there.
    void put(const Rule &rule);
    // Moves the rule at `oldIndex` so that it lands before the rule that was
    // at `newIndex` (the list view's counting). Only the moved rule's key
    // changes, unless a neighbour has no key: then the shown list is keyed
    // in its order first, so the table keeps what the screen shows.
    void order(qsizetype oldIndex, qsizetype newIndex);
    void delAll(const QSet<qint64> &ruleIds);

private:
    [[nodiscard]] QList<Rule> current() const;

    Database &_db;
    qint64 _profileId;
    AsyncCell<QList<Rule>> _state;
    WatchedQuery<QList<Rule>> _stream;
};

class ProfileDisabledRuleIds {
public:
    static constexpr const char *name = "profileDisabledRuleIdsProvider";
    ProfileDisabledRuleIds(Database &db, qint64 profileId);
    [[nodiscard]] AsyncValue<QList<qint64>> state() const { return _state.state(); }
    [[nodiscard]] AsyncCell<QList<qint64>> &cell() { return _state; }
    [[nodiscard]] QString toString() const;

    void put(qint64 ruleId);  // switches the global rule off for the profile
    void del(qint64 ruleId);  // and on again

private:
    [[nodiscard]] QList<qint64> current() const;

    Database &_db;
    qint64 _profileId;
    AsyncCell<QList<qint64>> _state;
    WatchedQuery<QList<Rule>> _stream;
};

// The rules the engine configuration puts in front of the profile's own.
class AddedRuleStream {
public:
    static constexpr const char *name = "addedRuleStreamProvider";
    AddedRuleStream(Database &db, qint64 profileId);
    [[nodiscard]] AsyncValue<QList<Rule>> state() const { return _state.state(); }
    [[nodiscard]] AsyncCell<QList<Rule>> &cell() { return _state; }
    [[nodiscard]] QString toString() const;

private:
    qint64 _profileId;
    AsyncCell<QList<Rule>> _state;
    WatchedQuery<QList<Rule>> _stream;
};

// Hands out the cells; two requests for one profile meet the same cell while
// someone holds it.
class RuleCells {
public:
    explicit RuleCells(Database &db) : _db(db) {}

    std::shared_ptr<GlobalRules> globalRules();
    std::shared_ptr<ProfileAddedRules> profileAddedRules(qint64 profileId);
    std::shared_ptr<ProfileDisabledRuleIds> profileDisabledRuleIds(qint64 profileId);
    std::shared_ptr<AddedRuleStream> addedRuleStream(qint64 profileId);

private:
    Database &_db;
    std::weak_ptr<GlobalRules> _global;
    QHash<qint64, std::weak_ptr<ProfileAddedRules>> _added;
    QHash<qint64, std::weak_ptr<ProfileDisabledRuleIds>> _disabled;
    QHash<qint64, std::weak_ptr<AddedRuleStream>> _inForce;
};
