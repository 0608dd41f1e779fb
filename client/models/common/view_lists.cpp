/*
 * Filters log entries and connections by keywords and a query, keeping their order. An entry must
 * pass both tests; an empty keyword list or an empty query lets everything through.
 */
#include "models/common/view_lists.h"

#include "common/enum_meta.h"

#include <algorithm>

QList<Log> LogsStateExt::list(const LogsState &state) {
    const QString q = state.query.toLower();
    QList<Log> out;
    for (const Log &log : state.logs) {
        const QString level = pelko::enumName(log.logLevel);
        // An entry has one level, so two different keywords together match nothing.
        const bool keywordsMatch =
            std::all_of(state.keywords.begin(), state.keywords.end(), [&](const QString &k) { return k == level; });
        if (!keywordsMatch) continue;
        if (log.payload.toLower().contains(q) || level.contains(q)) out.append(log);
    }
    return out;
}

// The keywords are held by reference, so the state must outlive the Search. The trimmed query is
// made from _raw, which therefore has to stay declared before it.
TrackerInfosStateExt::Search::Search(const TrackerInfosState &state)
    : _keywords(state.keywords), _raw(state.query.toLower()), _trimmed(_raw.trimmed()) {}

bool TrackerInfosStateExt::Search::passes(const TrackerInfo &info) const {
    const Metadata &m = info.metadata;
    // Keywords are compared exactly, case included, unlike the query.
    const bool keywordsMatch = std::all_of(_keywords.begin(), _keywords.end(),
                                           [&](const QString &k) { return info.chains.contains(k) || m.process == k; });
    if (!keywordsMatch) return false;
    const QString &q = _trimmed;
    // The chains are joined without a separator, so a query can match across two names: "bc" is
    // found in "ab" and "cd".
    return m.network.toLower().contains(q) || m.host.toLower().contains(q) ||
           m.destinationIP.toLower().contains(_raw) || m.process.toLower().contains(q) ||
           info.chains.join(QString()).toLower().contains(q);
}

QList<TrackerInfo> TrackerInfosStateExt::list(const TrackerInfosState &state) {
    const Search search(state);
    QList<TrackerInfo> out;
    for (const TrackerInfo &info : state.trackerInfos)
        if (search.passes(info)) out.append(info);
    return out;
}
