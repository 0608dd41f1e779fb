#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

// The addresses of the public IP-information services, in race order. Their
// built-in values are build settings; non-production builds read the same
// override file as the gateway targets (PELKO_NETWORK_OVERRIDES), key
// "ipCheckUrls": an array of exactly seven texts; and the check address of
// the guest node warm-up, key "guestWarmUpUrl"; the check address of the
// dashboard's delay test of one node, key "delayTestUrl"; the downloads of the
// connection data probe and of the node probes, in order, key
// "probeTargetUrls": a non-empty array of texts; the smart selection's
// independent 204 address, key "reachTestUrl"; and the second 204 address a
// wholly failed delay batch is checked against, key "crossCheckTestUrl".
struct RequestTargets {
    static constexpr int ipServiceCount = 7;
    std::array<QString, ipServiceCount> ipCheckUrls;
    QString guestWarmUpUrl;
    QString delayTestUrl;
    QStringList probeTargetUrls;
    QString reachTestUrl;
    QString crossCheckTestUrl;

    static const RequestTargets &current();
    static void install(const RequestTargets &targets);
    [[nodiscard]] static RequestTargets builtIn();
    // False (and nothing changed) when the text is not a JSON object, the
    // first key holds anything but seven texts, "probeTargetUrls" anything but
    // one or more texts, or another key anything but a text. Other keys are
    // not looked at.
    [[nodiscard]] bool applyOverrides(const QByteArray &json);
};
