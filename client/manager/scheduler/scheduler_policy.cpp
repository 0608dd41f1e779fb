/*
 * Turns a server's policy object into rules per node and per route, and decides how long they
 * hold. Parsing needs no state: parsePolicy checks the members and yields a draft or nothing.
 * ingest then holds the draft against the scope, the revision, the context generation and the
 * clock before it moves the rules in. Rule lookups go through status(), which drops the rules once
 * the deadline has passed, so expiry needs no timer. After invalidate() the rules are gone until a
 * policy is ingested under the new context generation.
 */
#include "manager/scheduler/scheduler_policy.h"

#include "common/clock.h"
#include "manager/scheduler/scheduler_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace scheduler;

namespace {

// The order must match the field order of SchedulerScope, since fromJson fills the struct by
// position.
const char *const kScopeKeys[] = {"geo", "asn", "platform", "brand", "cohort"};

// The limit of 96 counts UTF-16 units, as QString does. An empty value passes here; isValid
// decides which members may be empty.
bool validScopeValue(const QString &value) {
    if (value.size() > 96) return false;
    return std::none_of(value.begin(), value.end(), [](QChar c) { return c.unicode() <= 0x1F; });
}

// An empty list is a valid answer, while a missing one, one of more than 16 items or one with a
// malformed code gives none. ruleOf relies on this difference.
std::optional<QStringList> reasonList(const Json &entry, const char *key) {
    const Json *list = memberOf(entry, key);
    if (list == nullptr || !list->is_array() || list->size() > 16) return std::nullopt;
    QStringList out;
    for (const Json &item : *list) {
        const auto text = asText(item);
        if (!text || !isReasonCode(*text)) return std::nullopt;
        out.append(*text);
    }
    return out;
}

// Reads the part that nodes and routes have in common. Both reason lists must be present even when
// they are empty.
std::optional<SchedulerNodeRule> ruleOf(const Json &entry) {
    const Json *weight = memberOf(entry, "weight");
    const Json *hard = memberOf(entry, "hard_exclude");
    const Json *soft = memberOf(entry, "soft_avoid");
    if (weight == nullptr || !weight->is_number() || hard == nullptr || !hard->is_boolean() || soft == nullptr ||
        !soft->is_boolean())
        return std::nullopt;
    SchedulerNodeRule rule;
    rule.weight = weight->get<double>();
    rule.hardExclude = hard->get<bool>();
    rule.softAvoid = soft->get<bool>();
    if (!std::isfinite(rule.weight) || rule.weight < 0 || rule.weight > 1) return std::nullopt;
    // The two flags exclude each other, and a hard exclusion must carry weight 0, so a rule can
    // never say "avoid" or "prefer a little" about something that is ruled out.
    if (rule.hardExclude && rule.softAvoid) return std::nullopt;
    if (rule.hardExclude && rule.weight != 0) return std::nullopt;
    auto hardReasons = reasonList(entry, "hard_reasons");
    auto softReasons = reasonList(entry, "soft_reasons");
    if (!hardReasons || !softReasons) return std::nullopt;
    // Hard reasons are present exactly when the entry is hard-excluded: an exclusion without a
    // reason fails, and so does a reason without an exclusion. Soft reasons are looser: softAvoid
    // needs at least one, but they may also stand without it.
    if (hardReasons->isEmpty() == rule.hardExclude) return std::nullopt;
    if (rule.softAvoid && softReasons->isEmpty()) return std::nullopt;
    rule.hardReasons = std::move(*hardReasons);
    rule.softReasons = std::move(*softReasons);
    return rule;
}

// Reasons of `a`, then those of `b` that `a` lacks.
QStringList mergedReasons(const QStringList &a, const QStringList &b) {
    QStringList out = a;
    for (const QString &r : b)
        if (!out.contains(r)) out.append(r);
    return out;
}

// Checks the times as a chain: 0 < evidence <= generated < expires, with generated not after the
// server's time and expires at most 600 seconds after the evidence. With evidence at 1000 and
// generation at 1100, an expiry of 1600 passes and 1601 fails. The lifetime thus counts from the
// evidence, so generating a policy late does not lengthen it.
bool readActiveMembers(const Json &m, qint64 serverTime, SchedulerPolicyDraft &out) {
    const auto snapshot = textAt(m, "snapshot_id");
    const auto version = textAt(m, "policy_version");
    const auto evidence = integerAt(m, "evidence_at");
    const auto generated = integerAt(m, "generated_at");
    const auto expires = integerAt(m, "expires_at");
    if (!snapshot || !isHex64(*snapshot)) return false;
    if (!version || version->isEmpty() || version->size() > 96) return false;
    if (!evidence || *evidence <= 0) return false;
    if (!generated || *generated < *evidence || *generated > serverTime) return false;
    if (!expires || *expires <= *generated || *expires > *evidence + SchedulerPolicyState::kMaxLifetimeSeconds)
        return false;
    out.expiresAt = *expires;
    out.snapshotId = *snapshot;
    return true;
}

// The member as an id of `digits` lower-case hexadecimal digits, checked on
// the raw text before it becomes a QString (thousands of ids per policy).
std::optional<QString> hexId(const Json *value, int digits) {
    if (value == nullptr || !value->is_string()) return std::nullopt;
    const std::string &t = value->get_ref<const std::string &>();
    if (t.size() != size_t(digits)) return std::nullopt;
    for (const char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    // The loop above let through only ASCII characters, so Latin-1 conversion is exact.
    return QString::fromLatin1(t.data(), qsizetype(t.size()));
}

// Fills the draft and stops at the first bad entry; the caller then discards the half-filled
// draft. Nodes must be read before routes, because each route has to name a node that is already
// in the draft. A repeated id fails the policy rather than letting the later entry win.
bool readEntries(const Json &nodes, const Json *routes, SchedulerPolicyDraft &out) {
    out.nodes.reserve(qsizetype(nodes.size()));
    if (routes != nullptr) out.routes.reserve(qsizetype(routes->size()));
    for (const Json &entry : nodes) {
        if (!entry.is_object()) return false;
        const auto id = hexId(memberOf(entry, "node_id"), 32);
        if (!id || out.nodes.contains(*id)) return false;
        auto rule = ruleOf(entry);
        if (!rule) return false;
        out.nodes.insert(*id, std::move(*rule));
    }
    if (routes == nullptr) return true;
    for (const Json &entry : *routes) {
        if (!entry.is_object()) return false;
        const auto id = hexId(memberOf(entry, "route_id"), 32);
        const auto nodeId = hexId(memberOf(entry, "node_id"), 32);
        if (!id || out.routes.contains(*id)) return false;
        if (!nodeId || !out.nodes.contains(*nodeId)) return false;
        auto rule = ruleOf(entry);
        if (!rule) return false;
        out.routes.insert(*id, SchedulerRouteRule{*nodeId, std::move(*rule)});
        // Remembers that this node has routes of its own, which makes coversRouteBinding strict
        // for it.
        out.nodesWithRoutes.insert(*nodeId);
    }
    return true;
}

// Two independent 64-bit hashes over a walk of the value that tells apart
// everything its JSON text tells apart (kinds, 1 from 1.0, order, keys).
struct Fingerprint {
    std::uint64_t a = 0x9e3779b97f4a7c15ULL;
    std::uint64_t b = 0xc2b2ae3d27d4eb4fULL;

    // Each step folds the value into the running state and then multiplies, so the result depends
    // on the order of the values as well as on the values.
    void mix(std::uint64_t v) {
        a = (a ^ v) * 0x100000001b3ULL;
        b = (b + v) * 0xff51afd7ed558ccdULL;
        b ^= b >> 33;
    }
    // The length goes in before the hash. std::hash promises equal results only within one run of
    // the program, so a fingerprint may be compared in memory but must not be stored or sent.
    void text(const std::string &s) {
        mix(s.size());
        mix(std::hash<std::string_view>{}(s));
    }
    // Depth is bounded by the decoder's nesting limit.
    void walk(const Json &v) {
        // The kind goes in first, so the integer 1 and the float 1.0 differ, and null, which adds
        // nothing further, still leaves a mark.
        mix(std::uint64_t(v.type()));
        switch (v.type()) {
        case Json::value_t::object:
            // The member count separates nested values from those that follow them: [[1],2] and
            // [[1,2]] mix different sequences.
            mix(v.size());
            for (auto it = v.begin(); it != v.end(); ++it) {
                text(it.key());
                walk(it.value());
            }
            break;
        case Json::value_t::array:
            mix(v.size());
            for (const Json &item : v) walk(item);
            break;
        case Json::value_t::string:
            text(v.get_ref<const std::string &>());
            break;
        case Json::value_t::boolean:
            mix(v.get<bool>() ? 1 : 0);
            break;
        case Json::value_t::number_integer:
            mix(std::uint64_t(v.get<std::int64_t>()));
            break;
        case Json::value_t::number_unsigned:
            mix(v.get<std::uint64_t>());
            break;
        case Json::value_t::number_float: {
            const double d = v.get<double>();
            std::uint64_t bits = 0;
            // Copies the bit pattern, so no precision is lost in a conversion to an integer.
            std::memcpy(&bits, &d, sizeof bits);
            mix(bits);
            break;
        }
        default:
            break;
        }
    }
};

// What a repeated policy of the same revision must match: the members that
// carry its content (absent ones as null).
QString fingerprintOf(const Json &m) {
    // server_time and updated_at are left out, so a policy sent again later with a fresh server
    // time still matches the one held.
    Fingerprint f;
    for (const char *key : {"snapshot_id", "policy_version", "evidence_at", "generated_at", "expires_at", "nodes",
                            "route_semantics", "routes"}) {
        const Json *value = memberOf(m, key);
        f.walk(value != nullptr ? *value : Json());
    }
    return QString::number(f.a, 16) + u'-' + QString::number(f.b, 16);
}

// The states a server may send. "pending_context" is missing because it is made only locally, by
// status().
const QSet<QString> &serverStatuses() {
    static const QSet<QString> statuses{u"active"_s, u"disabled"_s, u"expired"_s, u"missing"_s};
    return statuses;
}

// Every check of an incoming policy that needs neither the state nor the
// clock; none at the first failure.
std::optional<SchedulerPolicyDraft> parsePolicy(const Json &m) {
    if (!m.is_object()) return std::nullopt;
    const Json *v = memberOf(m, "v");
    // Compared as a double, so both 2 and 2.0 are accepted.
    if (v == nullptr || !v->is_number() || v->get<double>() != 2) return std::nullopt;
    const Json *scopeJson = memberOf(m, "scope");
    if (scopeJson == nullptr) return std::nullopt;
    SchedulerPolicyDraft out;
    auto scope = SchedulerScope::fromJson(*scopeJson);
    if (!scope) return std::nullopt;
    out.scope = std::move(*scope);
    // A missing text is an empty optional, which is unequal to the expected value, so absence
    // fails here as well.
    if (textAt(m, "weight_semantics") != u"relative_max_one"_s) return std::nullopt;

    const auto revision = integerAt(m, "revision");
    const auto serverTime = integerAt(m, "server_time");
    const auto updatedAt = integerAt(m, "updated_at");
    const auto status = textAt(m, "status");
    if (!revision || *revision < 1) return std::nullopt;
    if (!serverTime || !updatedAt || *updatedAt < 1 || *serverTime < *updatedAt) return std::nullopt;
    if (!status || !serverStatuses().contains(*status)) return std::nullopt;
    out.revision = *revision;
    out.serverTime = *serverTime;
    out.status = *status;

    const Json *nodes = memberOf(m, "nodes");
    // The size is checked before any entry is read, which bounds the work that one policy can
    // cause. Routes get the same check below.
    if (nodes == nullptr || !nodes->is_array() || nodes->size() > size_t(SchedulerPolicyState::kMaxNodes))
        return std::nullopt;
    const Json *routes = memberOf(m, "routes");
    const Json *semantics = memberOf(m, "route_semantics");
    // Routes and the text naming their semantics come together or not at all; without that text
    // the route weights would have no agreed meaning.
    if ((routes == nullptr) != (semantics == nullptr)) return std::nullopt;
    if (routes != nullptr) {
        if (asText(*semantics) != u"node_route_min_v1"_s) return std::nullopt;
        if (!routes->is_array() || routes->size() > size_t(SchedulerPolicyState::kMaxRoutes)) return std::nullopt;
    }

    if (out.status == u"active"_s) {
        if (!readActiveMembers(m, *serverTime, out)) return std::nullopt;
        if (!readEntries(*nodes, routes, out)) return std::nullopt;
    } else {
        // A policy that is not active must carry no rules and no lifetime members. An empty
        // "routes" array is still allowed.
        if (!nodes->empty() || (routes != nullptr && !routes->empty())) return std::nullopt;
        for (const char *key : {"snapshot_id", "policy_version", "evidence_at", "generated_at", "expires_at"})
            if (!isAbsent(m, key)) return std::nullopt;
    }
    // Taken last, so that rejected policies do not pay for the walk.
    out.fingerprint = fingerprintOf(m);
    return out;
}

}  // namespace

std::optional<SchedulerScope> SchedulerScope::fromJson(const Json &value) {
    // A size of five together with five successful lookups leaves no room for an unknown member.
    if (!value.is_object() || value.size() != 5) return std::nullopt;
    QString values[5];
    for (int i = 0; i < 5; ++i) {
        const Json *m = memberOf(value, kScopeKeys[i]);
        if (m == nullptr) return std::nullopt;
        const auto text = asText(*m);
        if (!text) return std::nullopt;
        values[i] = *text;
    }
    return SchedulerScope{values[0], values[1], values[2], values[3], values[4]};
}

// geo and asn may be empty; the other three must have text.
bool SchedulerScope::isValid() const {
    for (const QString *v : {&geo, &asn, &platform, &brand, &cohort})
        if (!validScopeValue(*v)) return false;
    return !platform.isEmpty() && !brand.isEmpty() && !cohort.isEmpty();
}

// Quoting and escaping by JSON keep the borders between values clear: "a,b" followed by "c" gives
// another key than "a" followed by "b,c".
QString SchedulerScope::key() const {
    Json parts = Json::array(
        {geo.toStdString(), asn.toStdString(), platform.toStdString(), brand.toStdString(), cohort.toStdString()});
    return QString::fromStdString(parts.dump());
}

std::shared_ptr<SchedulerPolicyState> SchedulerPolicyState::create(const SchedulerScope &scope) {
    if (!scope.isValid()) return nullptr;
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<SchedulerPolicyState>(new SchedulerPolicyState(scope));
}

SchedulerPolicyState::SchedulerPolicyState(SchedulerScope scope)
    : _scope(std::move(scope)), _born(Clock::instance().monotonic()) {}

// Milliseconds since this state was made. _deadline is on the same scale and must not be mixed
// with wall time.
qint64 SchedulerPolicyState::monotonicMs() const { return (Clock::instance().monotonic() - _born).count(); }

// The three containers belong together: _nodesWithRoutes is derived from the routes, so clearing
// only some would give wrong answers about coverage.
void SchedulerPolicyState::dropRules() {
    _nodeRules.clear();
    _routeRules.clear();
    _nodesWithRoutes.clear();
}

// Not const, because expiry is noticed here: the first call at or after the deadline changes the
// stored status and drops the rules. "pending_context" only masks "active"; a disabled, expired or
// missing policy shows as such even after invalidate().
QString SchedulerPolicyState::status() {
    if (_storedStatus == u"active"_s && monotonicMs() >= _deadline) {
        _storedStatus = u"expired"_s;
        dropRules();
    }
    if (_pendingContext && _storedStatus == u"active"_s) return u"pending_context"_s;
    return _storedStatus;
}

std::optional<QString> SchedulerPolicyState::snapshotId() {
    if (status() != u"active"_s) return std::nullopt;
    return _snapshotId;
}

qint64 SchedulerPolicyState::remainingMilliseconds() {
    if (status() != u"active"_s) return 0;
    // The clock is read again after status(), so the deadline may have passed in between; the
    // clamp turns a negative rest into 0.
    return std::clamp<qint64>(_deadline - monotonicMs(), 0, kMaxLifetimeSeconds * 1000);
}

std::optional<qint64> SchedulerPolicyState::coreExpiresAtMs() {
    if (status() != u"active"_s) return std::nullopt;
    // Wall-clock milliseconds, unlike _deadline.
    return _coreExpiry;
}

// Raising the generation makes ingest refuse drafts requested under the earlier context. Revision,
// fingerprint and deadline stay, so the same policy can be ingested again to restore the rules,
// without gaining time.
void SchedulerPolicyState::invalidate() {
    ++_contextGeneration;
    _pendingContext = true;
    dropRules();
}

std::optional<SchedulerPolicyDraft> SchedulerPolicyState::prepare(const Json &policy) {
    try {
        return parsePolicy(policy);
    } catch (const std::exception &) {
        return std::nullopt;  // a member of an unexpected kind
    }
}

bool SchedulerPolicyState::ingest(const Json &policy, qint64 contextGeneration) {
    // Checked before parsing too, to spare the work for an outdated context.
    if (contextGeneration != _contextGeneration) return false;
    std::optional<SchedulerPolicyDraft> draft = prepare(policy);
    return draft && ingest(std::move(*draft), contextGeneration);
}

bool SchedulerPolicyState::ingest(SchedulerPolicyDraft p, qint64 contextGeneration) {
    if (contextGeneration != _contextGeneration) return false;
    // An equal revision goes on to the repeat rules below; a lower one would bring back a replaced
    // policy.
    if (!(p.scope == _scope) || p.revision < _revision) return false;
    const qint64 wall = wallSeconds();
    // A server time more than 120 seconds away from the local clock, in either direction, is
    // refused, since the lifetime below is computed from both.
    if (std::abs(p.serverTime - wall) > 120) return false;
    qint64 lifetime = 0;  // seconds
    if (p.expiresAt) {
        // The remaining time is measured by the server's clock and by the local one, and the
        // shorter wins. With expiry at 1000, server time 900 and local time 920, these are 100 and
        // 80 seconds, so the policy lives 80.
        const qint64 g = std::clamp<qint64>(*p.expiresAt - p.serverTime, 0, kMaxLifetimeSeconds);
        const qint64 f = std::clamp<qint64>(*p.expiresAt - wall, 0, kMaxLifetimeSeconds);
        lifetime = std::min(g, f);
    }
    // Asked before the comparison so that a passed deadline counts: an expired policy cannot be
    // revived by repeating its revision.
    const QString current = status();
    const qint64 mono = monotonicMs();

    if (p.revision == _revision) {
        if (p.status == u"active"_s) {
            const bool held = current == u"active"_s || current == u"pending_context"_s;
            if (!held || p.fingerprint != _fingerprint) return false;
            // A repeat may shorten the life but never extend it. With a deadline of 310000 ms, a
            // repeat at 40000 ms with 300 seconds left would give 340000, so 310000 stays.
            _deadline = std::min(_deadline, mono + lifetime * 1000);
            const qint64 expiry = (wall + lifetime) * 1000;
            _coreExpiry = _coreExpiry ? std::min(*_coreExpiry, expiry) : expiry;
            _pendingContext = false;
            // Refilled even though the content is the same, because invalidate() may have dropped
            // the rules.
            _nodeRules = std::move(p.nodes);
            _routeRules = std::move(p.routes);
            _nodesWithRoutes = std::move(p.nodesWithRoutes);
            return true;
        }
        // At an unchanged revision, "disabled" can be neither entered nor left. "expired" and
        // "missing" may still replace an active policy and fall through to the full update.
        if ((p.status == u"disabled"_s) != (current == u"disabled"_s)) return false;
    }

    _revision = p.revision;
    _pendingContext = false;
    const bool active = p.status == u"active"_s;
    // An active policy with no time left is stored as expired, so its rules are never taken over.
    _storedStatus = active && lifetime == 0 ? u"expired"_s : p.status;
    _deadline = mono + lifetime * 1000;
    _coreExpiry = active ? std::optional<qint64>((wall + lifetime) * 1000) : std::nullopt;
    _fingerprint = p.fingerprint;
    _snapshotId = p.snapshotId;
    if (_storedStatus == u"active"_s) {
        _nodeRules = std::move(p.nodes);
        _routeRules = std::move(p.routes);
        _nodesWithRoutes = std::move(p.nodesWithRoutes);
    } else {
        dropRules();
    }
    return true;
}

std::optional<SchedulerNodeRule> SchedulerPolicyState::ruleFor(const QString &nodeId) {
    if (status() != u"active"_s) return std::nullopt;
    const auto it = _nodeRules.constFind(nodeId);
    if (it == _nodeRules.cend()) return std::nullopt;
    return *it;
}

// Joins the node's rule with the route's so that the stricter side wins: weights 0.8 and 0.5 give
// 0.5, and a hard exclusion on either side gives 0 and clears softAvoid. A route that is unknown
// or bound to another node leaves the node's rule as it is; an unknown node gives none even if the
// route is known.
std::optional<SchedulerNodeRule> SchedulerPolicyState::ruleForProxy(const QString &nodeId,
                                                                    const std::optional<QString> &routeId) {
    const std::optional<SchedulerNodeRule> n = ruleFor(nodeId);
    if (!n || !routeId) return n;
    const auto it = _routeRules.constFind(*routeId);
    if (it == _routeRules.cend() || it->nodeId != nodeId) return n;
    const SchedulerNodeRule &r = it->rule;
    SchedulerNodeRule merged;
    merged.hardExclude = n->hardExclude || r.hardExclude;
    merged.weight = merged.hardExclude ? 0 : std::min(n->weight, r.weight);
    merged.softAvoid = !merged.hardExclude && (n->softAvoid || r.softAvoid);
    merged.hardReasons = mergedReasons(n->hardReasons, r.hardReasons);
    merged.softReasons = mergedReasons(n->softReasons, r.softReasons);
    return merged;
}

// Tells whether the policy's view of routes agrees with this pairing. A node with listed routes
// must come with one of them. A node without any agrees when no route is given, or when the given
// one is not listed, since a listed route would belong to another node. That the node itself has a
// rule is not checked.
bool SchedulerPolicyState::coversRouteBinding(const QString &nodeId, const std::optional<QString> &routeId) {
    if (status() != u"active"_s) return false;
    if (_nodesWithRoutes.contains(nodeId)) {
        if (!routeId) return false;
        const auto it = _routeRules.constFind(*routeId);
        return it != _routeRules.cend() && it->nodeId == nodeId;
    }
    if (!routeId) return true;
    return !_routeRules.contains(*routeId);
}
