#pragma once

// What the server thinks of a node, asked through one facade by everything
// that ranks or picks nodes. With version-2 authority it answers from the
// rules the engine acknowledged; before that from the short-lived version-1
// hint, which weighs and avoids but never excludes.

#include "common/json.h"
#include "manager/scheduler/scheduler_policy.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// A counter that views watch; listeners run synchronously on every raise.
class ChangeCounter {
public:
    [[nodiscard]] qint64 value() const { return _value; }
    void raise();
    void listen(std::function<void(qint64)> listener) { _listeners.push_back(std::move(listener)); }

private:
    qint64 _value = 0;
    std::vector<std::function<void(qint64)>> _listeners;
};

class SchedulerHint {
public:
    static SchedulerHint &instance();

    // Reads the reply's "scheduler"; a malformed hint changes nothing.
    void ingest(const Json &reply);
    void pruneExpired();
    // Empties the hint without a change notification.
    void clear();
    [[nodiscard]] std::optional<double> weightOf(const QString &proxy) const;
    [[nodiscard]] bool isAvoided(const QString &proxy) const;
    [[nodiscard]] bool hasHint() const;
    [[nodiscard]] qint64 expiryMs() const { return _expiry; }
    ChangeCounter &changes() { return _changes; }

private:
    [[nodiscard]] bool isFresh() const;

    QHash<QString, double> _weights;
    QSet<QString> _avoid;
    qint64 _expiry = 0;
    ChangeCounter _changes;
};

class SchedulerSelection {
public:
    // The proxy name's installed rule, or none.
    using RuleLookup = std::function<std::optional<SchedulerNodeRule>(const QString &proxy)>;

    SchedulerSelection(SchedulerHint &hint, std::function<bool()> hasV2Authority, RuleLookup installedRule);

    // The process-wide facade over the process-wide hint and session.
    static SchedulerSelection &instance();
    // Where the installed rules come from once the engine acknowledges them.
    void setInstalledRuleLookup(RuleLookup lookup) { _installedRule = std::move(lookup); }

    [[nodiscard]] bool isHardExcluded(const QString &proxy) const;
    [[nodiscard]] bool isAvoided(const QString &proxy) const;
    [[nodiscard]] std::optional<double> weightOf(const QString &proxy) const;
    [[nodiscard]] bool hasHint() const;
    [[nodiscard]] std::optional<QString> firstAllowed(const QStringList &ranked) const;
    void changed() { _changes.raise(); }
    ChangeCounter &changes() { return _changes; }
    [[nodiscard]] SchedulerHint &hint() const { return _hint; }

private:
    [[nodiscard]] bool v2() const { return _hasV2Authority && _hasV2Authority(); }
    [[nodiscard]] std::optional<SchedulerNodeRule> rule(const QString &proxy) const;

    SchedulerHint &_hint;
    std::function<bool()> _hasV2Authority;
    RuleLookup _installedRule;
    ChangeCounter _changes;
};

struct SchedulerRequestTicket;
class SchedulerSession;
// Passes a heartbeat reply to the hint when its ticket is current.
void ingestLegacySchedulerHint(const Json &reply, const SchedulerRequestTicket &ticket, SchedulerSession &session,
                               SchedulerSelection &selection);
