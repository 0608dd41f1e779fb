#pragma once

#include <QString>
#include <QStringList>

#include <array>

class NetworkOverrides;

// The outside addresses of the client's own checks and probes. Their built-in
// values are build settings; non-production builds take the run-time override
// file's keys (common/network_overrides.h) over them: "ipCheckUrls", the
// public-address services in race order (seven); "guestWarmUpUrl", the check
// address of the guest node warm-up; "delayTestUrl", the dashboard's delay test
// of one node; "probeTargetUrls", the downloads of the connection data probe
// and of the node probes, in order; "reachTestUrl", the smart selection's
// independent 204 address; "crossCheckTestUrl", the second 204 address a wholly
// failed delay batch is checked against; "connCheckUrls", the four sites of the
// connection check ("yt", "ig", "fb", "g" in that order).
struct RequestTargets {
    static constexpr int ipServiceCount = 7;
    static constexpr int connCheckSiteCount = 4;
    std::array<QString, ipServiceCount> ipCheckUrls;
    QString guestWarmUpUrl;
    QString delayTestUrl;
    QStringList probeTargetUrls;
    QString reachTestUrl;
    QString crossCheckTestUrl;
    std::array<QString, connCheckSiteCount> connCheckUrls;

    // The built-in values with this process's override file over them.
    static const RequestTargets &current();
    static void install(const RequestTargets &targets);
    [[nodiscard]] static RequestTargets builtIn();
    // Takes the fields the overrides name; the file was checked as it was read.
    void apply(const NetworkOverrides &overrides);
};
