#pragma once

#include "common/analytics/analytics_settings.h"

#include <QString>

#include <functional>

// What the parts of the analytics client share: the settings `init` applied,
// the install id once known, the log, and a count of the operations running
// (for Analytics::idle). Owned by Analytics; the parts hold a reference.
struct AnalyticsContext {
    AnalyticsSettings settings;  // as built; init applies them below
    bool enabled = false;        // an API key is set
    bool loaded = false;         // the stored queues have been read
    QString apiKey;
    QString endpoint;
    QString deviceId;  // the gateway's install id; empty while none
    QString appVersion;
    qint64 buildCode = 0;
    QString environment = QStringLiteral("unknown");
    std::function<void(const QString &)> logSink;
    int running = 0;

    void log(const QString &line) const {
        if (logSink) logSink(line);
    }

    // Counts a running operation for its scope.
    class Busy {
    public:
        explicit Busy(AnalyticsContext &c) : _c(c) { ++_c.running; }
        ~Busy() { --_c.running; }
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        AnalyticsContext &_c;
    };
};
