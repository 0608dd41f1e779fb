#pragma once

// Wire objects of the scheduler protocol as the server sends them, valid by
// default; tests change the one member a case is about.

#include "common/json.h"

#include <QString>

#include <string>

namespace schedfix {

// 32 or 64 lower-case hexadecimal digits made from a number.
std::string hex32(int n);
std::string hex64(int n);

Json scope(const std::string &cohort = "c1");
// A node entry with the given weight and no flags.
Json node(int id, double weight = 0.5);
Json excludedNode(int id);
Json route(int routeId, int nodeId, double weight = 0.5);

// An "active" policy: evidence and generation 10 s before `now`, expiring
// 590 s after `now`, with `nodes` nodes (ids 0..nodes-1).
Json activePolicy(qint64 now, int nodes = 1, const std::string &context = "ctx");
// A policy of another status, without the members only "active" carries.
Json inactivePolicy(qint64 now, const std::string &status, int revision = 1, const std::string &context = "ctx");

}  // namespace schedfix
