/*
 * Feeds rule lists and disabled rule ids from watched queries into asynchronous cells, and hands
 * those cells out per profile. The editing methods start from current(), set the changed list so
 * that it shows at once, and then start the write, whose outcome goes to DbCellLog. Added rules
 * are shown from the highest order key down to the lowest, and both put() and order() make keys
 * that fit this. RuleCells holds its cells weakly, so callers keep them alive.
 */
#include "providers/database/rule_cells.h"

#include "common/indexing/indexing.h"
#include "database/rules_dao.h"
#include "providers/database/write_log.h"

namespace {

template <class T>
void take(AsyncCell<T> &cell, const Result<T> &r) {
    if (r.isSuccess()) cell.setValue(*r);
    else cell.setError(r.message);
}

// For a name "rules" and id 7 this gives "rules(7)".
QString familyName(const char *name, qint64 id) {
    return QString::fromLatin1(name) + u'(' + QString::number(id) + u')';
}

template <class Cell, class... Args>
std::shared_ptr<Cell> family(QHash<qint64, std::weak_ptr<Cell>> &cells, qint64 id, Args &...args) {
    // An id never asked for and one whose cell has died both give null here, and the insert below
    // then adds or replaces the entry. Keeping only a weak pointer lets a cell and its query end
    // with the last holder.
    if (auto existing = cells.value(id).lock()) return existing;
    auto made = std::make_shared<Cell>(args..., id);
    cells.insert(id, made);
    return made;
}

}  // namespace

GlobalRules::GlobalRules(Database &db)
    : _stream(
          db, DbTable::rules | DbTable::links,
          [](SQLite::Database &c) { return RulesDao::get(c, std::nullopt, std::nullopt); },
          [this](const Result<QList<Rule>> &r) { take(_state, r); }) {}

ProfileAddedRules::ProfileAddedRules(Database &db, qint64 profileId)
    : _db(db), _profileId(profileId),
      _stream(
          db, DbTable::rules | DbTable::links,
          [profileId](SQLite::Database &c) { return RulesDao::get(c, profileId, RuleScene::added); },
          [this](const Result<QList<Rule>> &r) { take(_state, r); }) {}

QString ProfileAddedRules::toString() const { return familyName(name, _profileId); }

// Gives an empty list while the cell has no data, so callers need no check of their own.
QList<Rule> ProfileAddedRules::current() const { return _state.state().value.value_or(QList<Rule>{}); }

void ProfileAddedRules::put(const Rule &rule) {
    QList<Rule> next = current();
    for (Rule &r : next) {
        // A known id is replaced where it stands and keeps the order key that `rule` brings; only
        // a new rule gets a key made below.
        if (r.id == rule.id) {
            r = rule;
            _state.setValue(next);
            DbCellLog::watch(_db.rulesDao().put(rule, _profileId), QStringLiteral("rule put"));
            return;
        }
    }
    Rule added = rule;
    try {
        // The first rule has the highest key, so a key above it with no upper bound puts the new
        // rule on top, matching the prepend. An empty list leaves both ends open.
        const std::optional<QString> top = next.isEmpty() ? std::nullopt : next.first().order;
        added.order = Indexing::instance().generateKeyBetween(top, std::nullopt);
    } catch (const OrderKeyError &e) {
        DbCellLog::failed(QStringLiteral("rule key"), e.message());  // stored without a key
    }
    next.prepend(added);
    _state.setValue(next);
    DbCellLog::watch(_db.rulesDao().put(added, _profileId), QStringLiteral("rule put"));
}

void ProfileAddedRules::order(qsizetype oldIndex, qsizetype newIndex) {
    QList<Rule> next = current();
    // newIndex counts positions before the move, so it may equal the size, which means behind the
    // last rule.
    if (oldIndex < 0 || oldIndex >= next.size() || newIndex < 0 || newIndex > next.size()) return;
    // Taking the rule out shifts those after it up by one: a move from 1 to 4 lands at 3, while a
    // move from 3 to 1 stays at 1.
    const qsizetype target = oldIndex < newIndex ? newIndex - 1 : newIndex;
    Rule moved = next.takeAt(oldIndex);
    next.insert(target, moved);

    const auto keyAt = [&](qsizetype i) -> std::optional<QString> {
        if (i < 0 || i >= next.size()) return std::nullopt;
        return next.at(i).order;
    };
    // keyAt() gives none both past the ends of the list and for a rule without a key. The index
    // tests tell the two apart, as only a missing key calls for new keys.
    const bool aboveBare = target > 0 && !keyAt(target - 1);
    const bool belowBare = target + 1 < next.size() && !keyAt(target + 1);
    auto &ix = Indexing::instance();
    try {
        QList<std::pair<qint64, QString>> rekeyed;
        if (aboveBare || belowBare) {
            // Keys for the others in the order shown, lowest at the bottom.
            std::optional<QString> below;
            // Each key is made above the previous one, so going upwards keeps the list descending.
            // With three rules and target 1, index 2 is keyed first, then index 0; the moved rule
            // gets its key between them afterwards.
            for (qsizetype i = next.size() - 1; i >= 0; --i) {
                if (i == target) continue;
                below = ix.generateKeyBetween(below, std::nullopt);
                // A none result must stop the loop, since as the next lower bound it would mean
                // "no bound" and break the order.
                if (!below) throw OrderKeyError(QStringLiteral("no key left"));
                next[i].order = below;
                rekeyed.push_back({next.at(i).id, *below});
            }
        }
        // The lower bound is the rule below and the upper bound the rule above, because keys fall
        // down the list. At target 0 there is nothing above, so the upper end is open. New keys
        // set in the loop are already seen here.
        const auto key = ix.generateKeyBetween(keyAt(target + 1), keyAt(target - 1));
        if (!key) throw OrderKeyError(QStringLiteral("no key between the neighbours"));
        next[target].order = key;
        _state.setValue(next);
        if (!rekeyed.isEmpty())
            DbCellLog::watch(_db.rulesDao().orderProfileAddedRules(_profileId, rekeyed),
                             QStringLiteral("rules keying"));
        // Only the moved rule's key is written here; when the neighbours already had keys, this is
        // the single write of the move.
        DbCellLog::watch(_db.rulesDao().orderProfileAddedRule(_profileId, *key, moved.id),
                         QStringLiteral("rule order"));
    } catch (const OrderKeyError &e) {
        // The screen shows the move; the table keeps the old order.
        next[target] = moved;
        _state.setValue(next);
        DbCellLog::failed(QStringLiteral("rule order"), e.message());
    }
}

void ProfileAddedRules::delAll(const QSet<qint64> &ruleIds) {
    QList<Rule> next = current();
    next.removeIf([&](const Rule &r) { return ruleIds.contains(r.id); });
    _state.setValue(next);
    DbCellLog::watch(_db.rulesDao().delAll(ruleIds), QStringLiteral("rules delete"));
}

ProfileDisabledRuleIds::ProfileDisabledRuleIds(Database &db, qint64 profileId)
    : _db(db), _profileId(profileId),
      _stream(
          db, DbTable::rules | DbTable::links,
          [profileId](SQLite::Database &c) { return RulesDao::get(c, profileId, RuleScene::disabled); },
          [this](const Result<QList<Rule>> &r) {
              if (r.isError()) {
                  _state.setError(r.message);
                  return;
              }
              // The cell holds bare ids, in the order the query gave the rules.
              QList<qint64> ids;
              for (const Rule &rule : *r) ids.push_back(rule.id);
              _state.setValue(ids);
          }) {}

QString ProfileDisabledRuleIds::toString() const { return familyName(name, _profileId); }

QList<qint64> ProfileDisabledRuleIds::current() const { return _state.state().value.value_or(QList<qint64>{}); }

void ProfileDisabledRuleIds::put(qint64 ruleId) {
    QList<qint64> next = current();
    // Disabling a rule twice keeps one entry in the list, though the link is written each time.
    if (!next.contains(ruleId)) next.prepend(ruleId);
    _state.setValue(next);
    DbCellLog::watch(_db.rulesDao().putDisabledLink(_profileId, ruleId), QStringLiteral("rule disable"));
}

void ProfileDisabledRuleIds::del(qint64 ruleId) {
    QList<qint64> next = current();
    next.removeAll(ruleId);
    _state.setValue(next);
    DbCellLog::watch(_db.rulesDao().delDisabledLink(_profileId, ruleId), QStringLiteral("rule enable"));
}

AddedRuleStream::AddedRuleStream(Database &db, qint64 profileId)
    : _profileId(profileId), _stream(
                                 db, DbTable::rules | DbTable::links,
                                 [profileId](SQLite::Database &c) { return RulesDao::allAddedRules(c, profileId); },
                                 [this](const Result<QList<Rule>> &r) { take(_state, r); }) {}

QString AddedRuleStream::toString() const { return familyName(name, _profileId); }

std::shared_ptr<GlobalRules> RuleCells::globalRules() {
    // The same weak hold as in family(), for a cell that has no profile id: it is shared while
    // someone holds it and made afresh after that.
    if (auto existing = _global.lock()) return existing;
    auto made = std::make_shared<GlobalRules>(_db);
    _global = made;
    return made;
}

std::shared_ptr<ProfileAddedRules> RuleCells::profileAddedRules(qint64 profileId) {
    return family(_added, profileId, _db);
}

std::shared_ptr<ProfileDisabledRuleIds> RuleCells::profileDisabledRuleIds(qint64 profileId) {
    return family(_disabled, profileId, _db);
}

std::shared_ptr<AddedRuleStream> RuleCells::addedRuleStream(qint64 profileId) {
    return family(_inForce, profileId, _db);
}
