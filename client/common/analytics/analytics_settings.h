#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

class NetworkOverrides;

// What a build fixes for the analytics service: the API key (empty switches
// delivery off), the zone that picks the batch endpoint, the telemetry
// environment and the build code, and the two batch hosts. The hosts are
// network targets: non-production builds take "analyticsHostEu" and
// "analyticsHostUs" from the run-time override file
// (common/network_overrides.h), so tests and local runs deliver to a loopback
// sink. The key is never overridden at run time.
struct AnalyticsSettings {
    QString apiKey;       // 32 lower-case hex digits, or empty
    QString zone;         // "EU" by default; "US" (any case) selects the US host
    QString environment;  // raw; normalised by the client
    qint64 buildCode = 0;
    QString hostEu;  // host, or host:port
    QString hostUs;
    // Extra trusted roots (PEM file) besides the system store; empty in
    // production. Defaults to the gateway's, so one test CA serves both.
    QString extraCaFile;
    // Limit of each phase of a delivery: connecting, sending, awaiting the answer.
    std::chrono::milliseconds ioTimeout{8000};
    // The whole delivery: a peer that keeps the phase limit away with a byte
    // now and then ends here.
    std::chrono::milliseconds deadline{30'000};

    [[nodiscard]] static AnalyticsSettings builtIn();
    // The built-in values with the run-time overrides applied where allowed.
    [[nodiscard]] static AnalyticsSettings current();
    // Takes "analyticsHostEu" and "analyticsHostUs" where the overrides name them.
    void apply(const NetworkOverrides &overrides);

    // "https://<host>/2/httpapi" of the zone's host.
    [[nodiscard]] QString endpointFor(const QString &zoneSetting) const;
};
