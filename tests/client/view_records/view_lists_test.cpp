/*
 * Checks the filters behind the log and connection lists. Each row builds a state from the same
 * full list plus its own keywords and query, runs it through the list function and reduces the
 * result to payloads or ids, so that a failure prints readable text. Where a row has both keywords
 * and a query, an entry must satisfy both, and the results keep the order of the input.
 */
#include "models/common/view_lists.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The time is fixed because no row depends on it.
Log log(LogLevel level, const QString &payload) { return Log{level, payload, u"2026-01-01 12:00:00"_s}; }

QStringList payloads(const QList<Log> &logs) {
    QStringList out;
    for (const Log &l : logs) out.append(l.payload);
    return out;
}

TrackerInfo conn(const QString &id, const QString &network, const QString &host, const QString &ip,
                 const QString &process, const QList<QString> &chains) {
    TrackerInfo t;
    t.id = id;
    t.metadata.network = network;
    t.metadata.host = host;
    t.metadata.destinationIP = ip;
    t.metadata.process = process;
    t.chains = chains;
    return t;
}

QStringList ids(const QList<TrackerInfo> &list) {
    QStringList out;
    for (const TrackerInfo &t : list) out.append(t.id);
    return out;
}

}  // namespace

TEST(LogFilter, KeywordsAndQuery) {
    const QList<Log> logs = {log(LogLevel::error, u"disk failed"_s), log(LogLevel::info, u"started"_s),
                             log(LogLevel::warning, u"Info missing"_s), log(LogLevel::error, u"again"_s)};
    struct Row {
        const char *name;
        QList<QString> keywords;
        QString query;
        QStringList expected;
    };
    // A log has one level and all keywords must hold, so asking for error and info together leaves
    // nothing. INFO finds "started" through its level and "Info missing", a warning, through its
    // payload. The leading space in " failed" is part of the match and is found inside "disk
    // failed".
    const Row rows[] = {
        {"no filter", {}, u""_s, {u"disk failed"_s, u"started"_s, u"Info missing"_s, u"again"_s}},
        {"one level", {u"error"_s}, u""_s, {u"disk failed"_s, u"again"_s}},
        {"two levels match nothing", {u"error"_s, u"info"_s}, u""_s, {}},
        {"query by level name or payload, any case", {}, u"INFO"_s, {u"started"_s, u"Info missing"_s}},
        {"query is not trimmed", {}, u" failed"_s, {u"disk failed"_s}},
        {"keyword and query", {u"error"_s}, u"again"_s, {u"again"_s}},
    };
    for (const Row &row : rows) {
        const LogsState state{logs, row.keywords, row.query, true};
        EXPECT_EQ(payloads(LogsStateExt::list(state)), row.expected) << row.name;
    }
}

TEST(ConnectionFilter, KeywordsAndQuery) {
    const QList<TrackerInfo> list = {
        conn(u"1"_s, u"tcp"_s, u"video.example"_s, u"10.0.0.1"_s, u"Browser"_s, {u"Proxy"_s, u"Node-A"_s}),
        conn(u"2"_s, u"udp"_s, u""_s, u"192.168.1.9"_s, u"game"_s, {u"DIRECT"_s}),
        conn(u"3"_s, u"tcp"_s, u"mail.example"_s, u"10.0.0.2"_s, u""_s, {u"Proxy"_s, u"Node-B"_s}),
    };
    struct Row {
        const char *name;
        QList<QString> keywords;
        QString query;
        QStringList expected;
    };
    // Keywords match a chain or the process with exact case, while the query ignores case and
    // accepts a part, so "brow" finds Browser. Chains are joined without a separator for the
    // query: Proxy and Node-B become one text that "proxynode-b" matches. Spaces around the query
    // are accepted for the network, as in " udp ", but the same leading space before 192.168 finds
    // no address.
    const Row rows[] = {
        {"no filter", {}, u""_s, {u"1"_s, u"2"_s, u"3"_s}},
        {"chain keyword", {u"Proxy"_s}, u""_s, {u"1"_s, u"3"_s}},
        {"process keyword", {u"game"_s}, u""_s, {u"2"_s}},
        {"keywords are case-sensitive", {u"proxy"_s}, u""_s, {}},
        {"every keyword must hold", {u"Proxy"_s, u"Node-B"_s}, u""_s, {u"3"_s}},
        {"host", {}, u"VIDEO"_s, {u"1"_s}},
        {"joined chains", {}, u"proxynode-b"_s, {u"3"_s}},
        {"network with spaces around", {}, u" udp "_s, {u"2"_s}},
        {"destination address", {}, u"192.168"_s, {u"2"_s}},
        {"destination address never with spaces", {}, u" 192.168"_s, {}},
        {"process", {}, u"brow"_s, {u"1"_s}},
    };
    for (const Row &row : rows) {
        const TrackerInfosState state{list, row.keywords, row.query, true};
        EXPECT_EQ(ids(TrackerInfosStateExt::list(state)), row.expected) << row.name;
    }
}
