#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// The addresses of the public IP-information services, in race order. Their
// built-in values are build settings; non-production builds read the same
// override file as the gateway targets (PELKO_NETWORK_OVERRIDES), key
// "ipCheckUrls": an array of exactly seven texts; and the check address of
// the guest node warm-up, key "guestWarmUpUrl"; and the check address of the
// dashboard's delay test of one node, key "delayTestUrl".
struct RequestTargets {
    static constexpr int ipServiceCount = 7;
    std::array<QString, ipServiceCount> ipCheckUrls;
    QString guestWarmUpUrl;
    QString delayTestUrl;

    static const RequestTargets &current();
    static void install(const RequestTargets &targets);
    [[nodiscard]] static RequestTargets builtIn();
    // False (and nothing changed) when the text is not a JSON object, the
    // first key holds anything but seven texts or another anything but a
    // text. Other keys are not looked at.
    [[nodiscard]] bool applyOverrides(const QByteArray &json);
};
