#pragma once

#include "common/antiblock/gw_error.h"

#include <QString>

#include <optional>

// Where the subscription fetch reports its stages; the telemetry side passes
// one per fetch it wants followed. Every method defaults to doing nothing.
class SubscriptionFunnelSink {
public:
    virtual ~SubscriptionFunnelSink() = default;
    virtual void fetchOk(qint64 elapsedMs, const QString &source) {
        (void)elapsedMs;
        (void)source;
    }
    // `error` for a transport failure, `businessCode` for a refusing answer.
    virtual void fetchFail(const std::optional<GwError> &error, std::optional<int> businessCode, qint64 elapsedMs,
                           bool servedFromCache) {
        (void)error;
        (void)businessCode;
        (void)elapsedMs;
        (void)servedFromCache;
    }
    virtual void decryptSkipped(const QString &reason) { (void)reason; }
    virtual void decryptOk(qint64 elapsedMs) { (void)elapsedMs; }
    virtual void decryptFail(qint64 elapsedMs) { (void)elapsedMs; }
};
