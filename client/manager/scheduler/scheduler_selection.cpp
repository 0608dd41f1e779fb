/*
 * Answers whether a node is excluded, avoided or weighted, from one of two sources. Heartbeat
 * replies fill the hint, which holds names and weights until a wall-clock expiry; the facade reads
 * it only while there is no version-2 authority and otherwise asks the installed-rule lookup. The
 * two are never mixed for one answer. Hint and facade each have their own change counter, so
 * whoever alters the hint through the facade also calls changed().
 */
#include "manager/scheduler/scheduler_selection.h"

#include "manager/scheduler/scheduler_session.h"
#include "manager/scheduler/scheduler_text.h"

#include <algorithm>
#include <cmath>

using namespace scheduler;

// Listeners get the counter's value at the moment of their call: if one raises again, those after
// it in the outer round already see the higher number.
void ChangeCounter::raise() {
    ++_value;
    const auto listeners = _listeners;  // a listener may add another
    for (const auto &listener : listeners) listener(_value);
}

SchedulerHint &SchedulerHint::instance() {
    static SchedulerHint hint;
    return hint;
}

bool SchedulerHint::isFresh() const { return wallMilliseconds() < _expiry; }

void SchedulerHint::pruneExpired() {
    // An expiry of 0 means no hint is held, so a lapsed hint is announced once and not on each
    // later call.
    if (_expiry <= 0 || isFresh()) return;
    _weights.clear();
    _avoid.clear();
    _expiry = 0;
    _changes.raise();
}

void SchedulerHint::clear() {
    _weights.clear();
    _avoid.clear();
    _expiry = 0;
}

void SchedulerHint::ingest(const Json &reply) {
    // Runs before the checks, so even a reply without a usable hint removes one that has lapsed.
    pruneExpired();
    const Json *s = memberOf(reply, "scheduler");
    if (s == nullptr || !s->is_object()) return;
    if (const Json *v = memberOf(*s, "v"); v != nullptr && !(v->is_number() && v->get<double>() == 1)) return;
    const Json *weights = memberOf(*s, "weights");
    const Json *avoid = memberOf(*s, "avoid");
    const Json *ttl = memberOf(*s, "ttl");
    // An empty array counts as no weights; an array with entries refuses the whole hint.
    if (weights == nullptr || !(weights->is_object() || (weights->is_array() && weights->empty()))) return;
    if (avoid == nullptr || !avoid->is_array()) return;
    if (ttl != nullptr && !(ttl->is_number() && std::isfinite(ttl->get<double>()))) return;

    QHash<QString, double> newWeights;
    if (weights->is_object()) {
        for (auto it = weights->begin(); it != weights->end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            if (name.isEmpty() || !it.value().is_number()) continue;
            const double w = it.value().get<double>();
            // A weight outside 0 to 1 drops only its own entry, unlike the checks above, which
            // refuse the hint.
            if (!std::isfinite(w) || w < 0 || w > 1) continue;
            newWeights.insert(name, w);
        }
    }
    QSet<QString> newAvoid;
    for (const Json &item : *avoid) {
        const auto name = asText(item);
        if (name && !name->isEmpty()) newAvoid.insert(*name);
    }
    double seconds = 300;
    if (ttl != nullptr) seconds = std::trunc(ttl->get<double>());
    // A lifetime of 45.9 becomes 45 seconds, 10 becomes 30 and 7200 becomes 3600. Clamping first
    // also keeps a huge number within range of the integer conversion below.
    seconds = std::clamp(seconds, 30.0, 3600.0);

    // Compared before the members are overwritten. A repeat of a fresh hint extends its expiry
    // without notifying.
    const bool changed = !isFresh() || newWeights != _weights || newAvoid != _avoid;
    _weights = std::move(newWeights);
    _avoid = std::move(newAvoid);
    _expiry = wallMilliseconds() + qint64(seconds) * 1000;
    if (changed) _changes.raise();
}

std::optional<double> SchedulerHint::weightOf(const QString &proxy) const {
    if (!isFresh()) return std::nullopt;
    const auto it = _weights.constFind(proxy);
    if (it == _weights.cend()) return std::nullopt;
    return *it;
}

bool SchedulerHint::isAvoided(const QString &proxy) const { return isFresh() && _avoid.contains(proxy); }

bool SchedulerHint::hasHint() const { return isFresh() && (!_weights.isEmpty() || !_avoid.isEmpty()); }

SchedulerSelection::SchedulerSelection(SchedulerHint &hint, std::function<bool()> hasV2Authority,
                                       RuleLookup installedRule)
    : _hint(hint), _hasV2Authority(std::move(hasV2Authority)), _installedRule(std::move(installedRule)) {}

SchedulerSelection &SchedulerSelection::instance() {
    // Until setInstalledRuleLookup() supplies a source, this lookup finds no rule, so version-2
    // authority alone excludes nothing.
    static SchedulerSelection selection(
        SchedulerHint::instance(), [] { return SchedulerSession::instance().hasV2Authority(); },
        [](const QString &) { return std::optional<SchedulerNodeRule>(); });
    return selection;
}

std::optional<SchedulerNodeRule> SchedulerSelection::rule(const QString &proxy) const {
    if (!_installedRule) return std::nullopt;
    return _installedRule(proxy);
}

bool SchedulerSelection::isHardExcluded(const QString &proxy) const {
    if (!v2()) return false;
    const auto r = rule(proxy);
    return r && r->hardExclude;
}

// Under version-2 authority a proxy without a rule is not avoided, even if a fresh hint still
// names it.
bool SchedulerSelection::isAvoided(const QString &proxy) const {
    if (!v2()) return _hint.isAvoided(proxy);
    const auto r = rule(proxy);
    return r && r->softAvoid;
}

std::optional<double> SchedulerSelection::weightOf(const QString &proxy) const {
    if (!v2()) return _hint.weightOf(proxy);
    const auto r = rule(proxy);
    if (!r) return std::nullopt;
    return r->weight;
}

// True under version-2 authority even when no rule is installed.
bool SchedulerSelection::hasHint() const { return v2() || _hint.hasHint(); }

// Keeps the caller's ranking and passes over hard exclusions only; an avoided node can still be
// returned. An empty or fully excluded list gives none.
std::optional<QString> SchedulerSelection::firstAllowed(const QStringList &ranked) const {
    for (const QString &name : ranked)
        if (!isHardExcluded(name)) return name;
    return std::nullopt;
}

void ingestLegacySchedulerHint(const Json &reply, const SchedulerRequestTicket &ticket, SchedulerSession &session,
                               SchedulerSelection &selection) {
    // Accepting the ticket moves the session's sequence on even if the hint then proves malformed,
    // so replies to earlier requests are refused from here on.
    if (!session.acceptLegacyTicket(ticket)) return;
    try {
        selection.hint().ingest(reply);
    } catch (const std::exception &) {
        // a malformed hint is ignored as a whole
    }
    selection.changed();
}
