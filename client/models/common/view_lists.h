#pragma once

// The view states of the log, connections and requests screens, and the
// filters that decide which entries those screens list.

#include "common/record.h"
#include "common/log.h"
#include "models/tracker_info.h"

#include <QList>
#include <QString>

struct LogsState {
    QList<Log> logs;
    QList<QString> keywords;  // selected level names
    QString query;
    bool autoScrollToEnd = true;

#define LOGS_STATE_FIELDS(F) F(logs, "", Skip) F(keywords, "", Skip) F(query, "", Skip) F(autoScrollToEnd, "", Skip)
    PELKO_RECORD(LogsState, LOGS_STATE_FIELDS)
#undef LOGS_STATE_FIELDS
};

struct TrackerInfosState {
    QList<TrackerInfo> trackerInfos;
    QList<QString> keywords;  // selected chain or process names
    QString query;
    bool autoScrollToEnd = true;

// clang-format off
#define TRACKER_INFOS_STATE_FIELDS(F) \
    F(trackerInfos, "", Skip) F(keywords, "", Skip) F(query, "", Skip) F(autoScrollToEnd, "", Skip)
    // clang-format on
    PELKO_RECORD(TrackerInfosState, TRACKER_INFOS_STATE_FIELDS)
#undef TRACKER_INFOS_STATE_FIELDS
};

namespace LogsStateExt {
// Every keyword must name the log's level; the query (lower case, untrimmed)
// must be in the payload or the level name.
QList<Log> list(const LogsState &state);
}  // namespace LogsStateExt

namespace TrackerInfosStateExt {
// Every keyword must be one of the chains or the process; the trimmed query
// must be in the network, host, process or joined chains, or the untrimmed
// query in the destination address.
QList<TrackerInfo> list(const TrackerInfosState &state);

// The same test for one entry at a time, the query lower-cased once.
class Search {
public:
    explicit Search(const TrackerInfosState &state);
    [[nodiscard]] bool passes(const TrackerInfo &info) const;

private:
    const QList<QString> &_keywords;
    QString _raw;
    QString _trimmed;
};
}  // namespace TrackerInfosStateExt
