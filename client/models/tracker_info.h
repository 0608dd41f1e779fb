/*
 * Holds what is known of one connection: its counters, rule and chains in one record, its
 * addresses and process in a nested one. Each record's field list is handed to both the record
 * macro and the JSON macro, so a new member has to be added to the list, with its key, to be read
 * or written as JSON.
 */
#pragma once

#include "common/record.h"
#include "enum/enums.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The addressing and process facts of one connection. Ports are texts.
struct Metadata {
    // 0 is also the default, so it cannot be told from a uid that was never filled in.
    qint64 uid = 0;
    QString network;
    QString sourceIP;
    QString sourcePort;
    QString destinationIP;
    QString destinationPort;
    QString host;
    // Empty when no mode is known, which keeps that case apart from every real DnsMode value.
    std::optional<DnsMode> dnsMode;
    QString process;
    QString processPath;
    QString remoteDestination;
    QList<QString> sourceGeoIP;
    QList<QString> destinationGeoIP;
    QString destinationIPASN;
    QString sourceIPASN;
    QString specialRules;
    QString specialProxy;

// clang-format off
#define METADATA_FIELDS(F)                                                                                 \
    F(uid, "uid", Optional) F(network, "network", Optional) F(sourceIP, "sourceIP", Optional)              \
    F(sourcePort, "sourcePort", Optional) F(destinationIP, "destinationIP", Optional)                      \
    F(destinationPort, "destinationPort", Optional) F(host, "host", Optional) F(dnsMode, "dnsMode", Optional) \
    F(process, "process", Optional) F(processPath, "processPath", Optional)                                 \
    F(remoteDestination, "remoteDestination", Optional) F(sourceGeoIP, "sourceGeoIP", Optional)             \
    F(destinationGeoIP, "destinationGeoIP", Optional) F(destinationIPASN, "destinationIPASN", Optional)     \
    F(sourceIPASN, "sourceIPASN", Optional) F(specialRules, "specialRules", Optional)                       \
    F(specialProxy, "specialProxy", Optional)
    // clang-format on
    PELKO_RECORD(Metadata, METADATA_FIELDS)
    PELKO_RECORD_JSON(Metadata, METADATA_FIELDS)
#undef METADATA_FIELDS
};

// One connection or request as the engine reports it.
struct TrackerInfo {
    QString id;
    // 64 bits wide, since a count above 2147483647 would not fit an int.
    qint64 upload = 0;
    qint64 download = 0;
    // A default-constructed QDateTime is invalid, so check isValid() on a record that was not
    // filled from data.
    QDateTime start;
    // Held by value, which is why Metadata has to be defined above.
    Metadata metadata;
    QList<QString> chains;
    QString rule;
    QString rulePayload;
    // Empty means that no speed is known, which differs from a speed of 0.
    std::optional<qint64> downloadSpeed;
    std::optional<qint64> uploadSpeed;

// clang-format off
#define TRACKER_INFO_FIELDS(F)                                                                            \
    F(id, "id", Required) F(upload, "upload", Optional) F(download, "download", Optional)                  \
    F(start, "start", Required) F(metadata, "metadata", Required) F(chains, "chains", Required)            \
    F(rule, "rule", Required) F(rulePayload, "rulePayload", Required)                                      \
    F(downloadSpeed, "downloadSpeed", Optional) F(uploadSpeed, "uploadSpeed", Optional)
    // clang-format on
    PELKO_RECORD(TrackerInfo, TRACKER_INFO_FIELDS)
    PELKO_RECORD_JSON(TrackerInfo, TRACKER_INFO_FIELDS)
#undef TRACKER_INFO_FIELDS
};
