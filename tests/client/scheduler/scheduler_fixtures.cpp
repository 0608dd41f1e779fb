/*
 * Builds the JSON objects the scheduler tests feed to the policy and manifest code. The builders
 * stack: excludedNode and route start from node, and activePolicy lists nodes and adds the shared
 * scope, so a change to a base object reaches the tests of several files. Ids come from numbers,
 * which lets a test name the same node again.
 */
#include "scheduler_fixtures.h"

#include <QByteArray>

namespace schedfix {

namespace {
std::string hexOf(int n, int digits) {
    // Pads with zeros on the left and does not shorten: 255 with 32 digits gives 30 zeros and ff.
    std::string s = QByteArray::number(n, 16).rightJustified(digits, '0').toStdString();
    return s;
}
}  // namespace

std::string hex32(int n) { return hexOf(n, 32); }
std::string hex64(int n) { return hexOf(n, 64); }

Json scope(const std::string &cohort) {
    return Json{{"geo", "de"}, {"asn", "3320"}, {"platform", "windows"}, {"brand", "pelko"}, {"cohort", cohort}};
}

Json node(int id, double weight) {
    return Json{{"node_id", hex32(id)},          {"weight", weight},
                {"hard_exclude", false},         {"soft_avoid", false},
                {"hard_reasons", Json::array()}, {"soft_reasons", Json::array()}};
}

Json excludedNode(int id) {
    // Weight 0 and a reason go with the exclusion; a policy is refused if either is missing.
    Json n = node(id, 0);
    n["hard_exclude"] = true;
    n["hard_reasons"] = Json::array({"abuse"});
    return n;
}

Json route(int routeId, int nodeId, double weight) {
    Json r = node(nodeId, weight);
    // The offset keeps route ids apart from the small node ids: route 1 becomes 1000001, or f4241
    // in hexadecimal.
    r["route_id"] = hex32(1000000 + routeId);
    return r;
}

Json activePolicy(qint64 now, int nodes, const std::string &context) {
    Json list = Json::array();
    for (int i = 0; i < nodes; ++i) list.push_back(node(i));
    // From evidence to expiry it is exactly 600 s, the longest accepted, so a test that moves one
    // of the two has to mind the other.
    return Json{{"v", 2},
                {"server_time", now},
                {"context", context},
                {"scope", scope()},
                {"weight_semantics", "relative_max_one"},
                {"revision", 1},
                {"updated_at", now - 10},
                {"status", "active"},
                {"nodes", list},
                {"snapshot_id", hex64(7)},
                {"policy_version", "p1"},
                {"evidence_at", now - 10},
                {"generated_at", now - 10},
                {"expires_at", now + 590},
                {"delivery_id", hex32(99)}};
}

Json inactivePolicy(qint64 now, const std::string &status, int revision, const std::string &context) {
    return Json{{"v", 2},
                {"server_time", now},
                {"context", context},
                {"scope", scope()},
                {"weight_semantics", "relative_max_one"},
                {"revision", revision},
                {"updated_at", now - 10},
                {"status", status},
                {"nodes", Json::array()}};
}

}  // namespace schedfix
