/*
 * Keeps one process-wide set of network targets, built on first use from the built-in values with
 * the overrides laid over them. apply goes through three tables, for texts, lists and ports, that
 * tie a key to a field, so a new overridable field needs a row in one of them.
 */
#include "common/antiblock/network_targets.h"

#include "common/network_overrides.h"

namespace {

NetworkTargets loadInitial() {
    NetworkTargets t = NetworkTargets::builtIn();
    // A refused file stops the start before anything is dialled.
    if (const Result<NetworkOverrides> &overrides = NetworkOverrides::current()) t.apply(*overrides);
    return t;
}

NetworkTargets &slot() {
    // Initialised once, even if install is the first caller. current() hands out a reference to
    // this same object, so a later install changes what earlier holders of the reference read.
    static NetworkTargets targets = loadInitial();
    return targets;
}

}  // namespace

const NetworkTargets &NetworkTargets::current() { return slot(); }

void NetworkTargets::install(const NetworkTargets &targets) { slot() = targets; }

void NetworkTargets::apply(const NetworkOverrides &o) {
    const std::pair<const char *, QString *> texts[] = {
        {"appSecretHex", &appSecretHex},
        {"rescueHkdfInfo", &rescueHkdfInfo},
        {"rescueAad", &rescueAad},
        {"hostA1", &hostA1},
        {"hostA2", &hostA2},
        {"hostB1", &hostB1},
        {"hostB2", &hostB2},
        {"addrE", &addrE},
        {"addrV", &addrV},
        {"addrC1", &addrC1},
        {"addrC2", &addrC2},
        {"resolverR1", &resolverR1},
        {"resolverR2", &resolverR2},
        {"resolverR3", &resolverR3},
        {"manifestUrl", &manifestUrl},
        {"extraCaFile", &extraCaFile},
        {"internetProbeAddr", &internetProbeAddr},
    };
    // A key without an override leaves its field at the value it already had.
    for (const auto &[key, field] : texts)
        if (const auto v = o.text(key)) *field = *v;
    const std::pair<const char *, QStringList *> lists[] = {
        {"cdnRanges", &cdnRanges}, {"cdnSeeds", &cdnSeeds}, {"rescueUrls", &rescueUrls}};
    // An override replaces the whole list; nothing is merged with the earlier entries.
    for (const auto &[key, field] : lists)
        if (const auto v = o.list(key)) *field = *v;
    const std::pair<const char *, int *> ports[] = {
        {"builtinPort", &builtinPort}, {"cdnProbePort", &cdnProbePort}, {"internetProbePort", &internetProbePort}};
    for (const auto &[key, field] : ports)
        if (const auto v = o.port(key)) *field = *v;
}
