/*
 * Keeps one process-wide set of addresses, filled on first use from the built-in values with the
 * override file's values laid over them. current() hands out a reference to that set and install()
 * assigns into it, so a reference taken earlier shows the new values too.
 */
#include "common/request/request_targets.h"

#include "common/network_overrides.h"

namespace {

RequestTargets loadInitial() {
    RequestTargets t = RequestTargets::builtIn();
    // A refused file stops the start before anything is dialled.
    if (const Result<NetworkOverrides> &overrides = NetworkOverrides::current()) t.apply(*overrides);
    return t;
}

RequestTargets &slot() {
    static RequestTargets targets = loadInitial();
    return targets;
}

// A list of another length changes nothing: six addresses for the seven of ipCheckUrls leave all
// seven as they were, so overrides never mix with former entries.
template <size_t N>
void takeList(const NetworkOverrides &o, const char *key, std::array<QString, N> &out) {
    const auto list = o.list(key);
    if (!list || list->size() != qsizetype(N)) return;
    for (size_t i = 0; i < N; ++i) out[i] = list->at(qsizetype(i));
}

}  // namespace

const RequestTargets &RequestTargets::current() { return slot(); }

void RequestTargets::install(const RequestTargets &targets) { slot() = targets; }

void RequestTargets::apply(const NetworkOverrides &o) {
    takeList(o, "ipCheckUrls", ipCheckUrls);
    takeList(o, "connCheckUrls", connCheckUrls);
    const std::pair<const char *, QString *> texts[] = {{"guestWarmUpUrl", &guestWarmUpUrl},
                                                        {"delayTestUrl", &delayTestUrl},
                                                        {"reachTestUrl", &reachTestUrl},
                                                        {"crossCheckTestUrl", &crossCheckTestUrl}};
    for (const auto &[key, field] : texts)
        if (const auto v = o.text(key)) *field = *v;
    // Unlike the fixed arrays, this list may have any length and replaces the former one whole.
    if (const auto v = o.list("probeTargetUrls")) probeTargetUrls = *v;
}
