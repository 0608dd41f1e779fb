/*
 * Turns JSON into a forced-node directive and answers the questions that come up while it is
 * carried out. A parsed directive is narrowed to the nodes the profile can reach, then to those
 * still worth trying, and each node is given the group it is selected through. Where that replaces
 * a selection in the main selector, a restore record keeps the earlier one, and two further rules
 * decide whether it is carried on or put back. The functions hold no state, so callers must pass
 * in the current profile, lock and directive.
 */
#include "manager/forced_node/forced_node_directive.h"

#include "common/caught.h"
#include "common/json_fields.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A finite number truncated and clamped; the default for anything else.
int clampedSeconds(const Json &o, const char *key, int low, int high, int fallback) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return fallback;
    const double d = it->get<double>();
    if (!std::isfinite(d)) return fallback;
    // Clamping is done on the double, so the cast below is always in range. For `retry_s`, 59.9
    // truncates to 59 and becomes 60, 1e12 becomes 86400, and the text "900" is no number and
    // gives the default.
    const double t = std::trunc(d);
    if (t < low) return low;
    if (t > high) return high;
    return static_cast<int>(t);
}

}  // namespace

// A wrong `v`, `id` or `nodes` rejects the whole directive, while a bad optional field only falls
// back to its default.
std::optional<NodeForceDirective> NodeForceDirective::tryParse(const Json &value) {
    try {
        if (!value.is_object()) return std::nullopt;
        const auto v = value.find("v");
        // Compared as a double, so 1 and 1.0 both pass; a text or a boolean does not.
        if (v == value.end() || !v->is_number() || v->get<double>() != 1.0) return std::nullopt;
        const auto id = pelko::json::textAt(value, "id");
        // Trimming serves only the blank test: the id is kept with its spaces, and they count
        // towards the 128.
        if (!id || id->trimmed().isEmpty() || id->size() > 128) return std::nullopt;
        const auto nodes = value.find("nodes");
        if (nodes == value.end() || !nodes->is_array()) return std::nullopt;
        NodeForceDirective d;
        d.id = *id;
        for (const Json &n : *nodes) {
            // The limit counts names kept, not entries read. From ["a", "a", 5, "b"] the list
            // becomes a, b; the order is kept because it is the order of preference later on.
            if (d.nodes.size() >= 32) break;
            if (!n.is_string()) continue;
            const QString name = QString::fromStdString(n.get<std::string>());
            if (name.isEmpty() || d.nodes.contains(name)) continue;
            d.nodes.append(name);
        }
        if (d.nodes.isEmpty()) return std::nullopt;
        const auto lock = value.find("override_lock");
        // Only a real JSON true overrides a lock; 1 or "true" reads as false.
        d.overrideLock = lock != value.end() && lock->is_boolean() && lock->get<bool>();
        d.retryS = clampedSeconds(value, "retry_s", 60, 86400, 900);
        d.ttl = clampedSeconds(value, "ttl", 30, 3600, 300);
        return d;
    } catch (...) {
        // A malformed directive counts as none, which ends a held one.
        logCaught(u"[node-force] directive"_s);
        return std::nullopt;
    }
}

// A missing entry and a malformed one give the same result, so the caller can't tell them apart.
std::optional<NodeForceDirective> NodeForceDirective::fromHeartbeat(const Json &data) {
    if (!data.is_object()) return std::nullopt;
    const auto it = data.find("node_force");
    if (it == data.end()) return std::nullopt;
    return tryParse(*it);
}

// Writes the keys tryParse() reads, with `v` as the one value it accepts; a key renamed here must
// be renamed there too.
Json NodeForceDirective::toJson() const {
    Json nodesJson = Json::array();
    for (const QString &n : nodes) nodesJson.push_back(n.toStdString());
    Json j = Json::object();
    j["v"] = 1;
    j["id"] = id.toStdString();
    j["nodes"] = std::move(nodesJson);
    j["override_lock"] = overrideLock;
    j["retry_s"] = retryS;
    j["ttl"] = ttl;
    return j;
}

Json NodeForceRestore::toJson() const {
    Json j = Json::object();
    j["group"] = group.toStdString();
    j["prev"] = prev.toStdString();
    j["forced"] = forced.toStdString();
    j["lock"] = lock;
    return j;
}

// A missing or non-boolean `lock` reads as false and does not reject the record.
std::optional<NodeForceRestore> NodeForceRestore::tryParse(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const auto group = pelko::json::textAt(value, "group");
    const auto prev = pelko::json::textAt(value, "prev");
    const auto forced = pelko::json::textAt(value, "forced");
    if (!group || group->isEmpty() || !prev || prev->isEmpty() || !forced || forced->isEmpty()) return std::nullopt;
    const auto lock = value.find("lock");
    return NodeForceRestore{*group, *prev, *forced, lock != value.end() && lock->is_boolean() && lock->get<bool>()};
}

QString NodeForceRoute::toString() const {
    return u"NodeForceRoute("_s + pelko::enumName(routePath) + u", "_s + group + u')';
}

// The texts are spelled out because they differ from the enum names, as in skippedLocked. With no
// default case, a compiler can warn about a result added without a text.
QString nodeForceResultWire(NodeForceResult result) {
    switch (result) {
    case NodeForceResult::applied:
        return u"applied"_s;
    case NodeForceResult::already:
        return u"already"_s;
    case NodeForceResult::fallback:
        return u"fallback"_s;
    case NodeForceResult::skippedLocked:
        return u"skipped_locked"_s;
    case NodeForceResult::missing:
        return u"missing"_s;
    case NodeForceResult::released:
        return u"released"_s;
    }
    return {};
}

// The automatic group is tried first, so a node that belongs to both groups is selected inside the
// automatic one and the main selector stays as it is. A node in neither group has no route.
std::optional<NodeForceRoute> nodeForceRouteFor(const QString &node, const NodeForceProfile &profile) {
    if (profile.autoGroup && profile.autoMembers.contains(node))
        return NodeForceRoute{NodeForcePath::autoGroup, *profile.autoGroup};
    if (profile.selectorMembers.contains(node)) return NodeForceRoute{NodeForcePath::selector, profile.selectorGroup};
    return std::nullopt;
}

// Keeps the directive's order, which nodeForceCandidates() relies on to find what comes after a
// node.
QStringList nodeForcePresent(const NodeForceDirective &directive, const NodeForceProfile &profile) {
    QStringList out;
    for (const QString &n : directive.nodes)
        if (nodeForceRouteFor(n, profile)) out.append(n);
    return out;
}

// Continues behind `after`: with a, b, c present, after b leaves c, and after c leaves nothing. An
// `after` that is no longer present also gives an empty list rather than starting over. Without an
// `after` all are considered, and an empty `inCooldown` function excludes none.
QStringList nodeForceCandidates(const std::optional<QString> &after,
                                const std::function<bool(const QString &)> &inCooldown, const QStringList &present) {
    QStringList pool = present;
    if (after) {
        const auto i = present.indexOf(*after);
        pool = i < 0 ? QStringList() : present.mid(i + 1);
    }
    QStringList out;
    for (const QString &n : pool)
        if (!inCooldown || !inCooldown(n)) out.append(n);
    return out;
}

// Only a change in the main selector replaces a selection worth going back to. There is none to
// record if the selector has no current node or already stands on the forced one. `lock` remembers
// whether a node was locked at that moment.
std::optional<NodeForceRestore> nodeForceRestoreFor(const QString &lockedNode, const NodeForceProfile &profile,
                                                    const NodeForceRoute &route, const QString &forced) {
    if (route.routePath != NodeForcePath::selector) return std::nullopt;
    if (profile.selectorNow.isEmpty() || profile.selectorNow == forced) return std::nullopt;
    return NodeForceRestore{profile.selectorGroup, profile.selectorNow, forced, !lockedNode.isEmpty()};
}

// A lock blocks carrying the record on, whether it is held now or was held when the record was
// made, unless the active directive overrides locks. Without an active directive nothing is
// carried.
bool nodeForceCarryRestore(const NodeForceRestore &restore, const std::optional<NodeForceDirective> &active,
                           const QString &lockedNode) {
    if (!active) return false;
    if (!lockedNode.isEmpty() && !active->overrideLock) return false;
    return !restore.lock || active->overrideLock;
}

// If the group has left the forced node, someone has chosen since and that choice stands. A locked
// node allows the restore only when it is the very node to go back to.
bool nodeForceShouldRestore(const NodeForceRestore &restore, const QString &lockedNode, const QString &groupNow) {
    return groupNow == restore.forced && (lockedNode.isEmpty() || lockedNode == restore.prev);
}

// The causes not named here, continuation and fallbackRestore, give false, and so would a newly
// added one.
bool nodeForceKeepsConnections(NodeForceSwitchCause cause) {
    return cause == NodeForceSwitchCause::ingest || cause == NodeForceSwitchCause::connect ||
           cause == NodeForceSwitchCause::revokeRestore;
}

// Booleans become 1 or 0, numbers stay bare and texts are quoted. The fields ok = true and node =
// a"b end the line with: ok=1 node="a\"b".
QString nodeForceLogLine(const QDateTime &time, const QString &step, const std::vector<NodeForceField> &fields) {
    QString line = u"[node-force] "_s + time.toUTC().toString(Qt::ISODateWithMs) + u" step="_s + step;
    for (const NodeForceField &f : fields) {
        if (std::holds_alternative<std::monostate>(f.value)) continue;
        line += u' ' + f.name + u'=';
        if (const bool *b = std::get_if<bool>(&f.value)) line += *b ? u"1"_s : u"0"_s;
        else if (const qint64 *n = std::get_if<qint64>(&f.value)) line += QString::number(*n);
        else {
            // Only QString is left here. A type added to NodeForceValue needs its own branch
            // above, or std::get throws.
            QString text = std::get<QString>(f.value);
            text.replace(u'"', u"\\\""_s);
            line += u'"' + text + u'"';
        }
    }
    return line;
}

Json nodeForceEvent(const QString &err, const QString &id, const QString &node, NodeForceResult result) {
    Json e = Json::object();
    e["e"] = "node_force";
    e["id"] = id.toStdString();
    e["node"] = node.toStdString();
    e["result"] = nodeForceResultWire(result).toStdString();
    // The key is left out altogether when there is no error text.
    if (!err.isEmpty()) e["err"] = err.toStdString();
    return e;
}
