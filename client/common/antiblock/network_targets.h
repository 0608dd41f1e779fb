#pragma once

#include <QString>
#include <QStringList>

class NetworkOverrides;

// Every network target and build secret of the gateway client, from one source:
// the build settings (cmake/build_settings.cmake, compiled into a generated
// source) and, in non-production builds only, the run-time override file
// (common/network_overrides.h; its keys are the field names below). Tests and
// scripts/run point everything at loopback through it. An override can only
// change where the client goes and which key the build shares with its
// gateway; no field turns a check off.
struct NetworkTargets {
    QString appSecretHex;    // 64 lower-case hex digits, shared with the gateway
    QString rescueHkdfInfo;  // 14 ASCII characters
    QString rescueAad;       // additional data of sealed rescue bundles

    // The built-in endpoint table: two hosts under the operator's domain, two
    // under the CDN domain, one edge address, one server address, two CDN
    // addresses, and the public DoH resolvers (JSON interface, IP literals).
    QString hostA1, hostA2, hostB1, hostB2;
    QString addrE, addrV, addrC1, addrC2;
    QString resolverR1, resolverR2, resolverR3;
    int builtinPort = 443;

    QStringList cdnRanges;   // CIDR ranges the CDN address optimiser draws from
    QStringList cdnSeeds;    // CDN addresses tried first
    int cdnProbePort = 443;  // port the CDN address optimiser connects to
    QString manifestUrl;     // emergency manifest in object storage
    QStringList rescueUrls;  // rescue endpoint lists in object storage

    // Extra trusted root certificates (PEM file) for certificate verification
    // of the gateway and the resolvers; empty in production, where the system
    // trust store alone decides.
    QString extraCaFile;

    // A public resolver's anycast IPv4 address and port; a TCP connection to
    // it tells whether the internet answers at all.
    QString internetProbeAddr;
    int internetProbePort = 443;

    // The built-in values with this process's override file over them.
    static const NetworkTargets &current();
    // Replaces the process-wide targets (tests).
    static void install(const NetworkTargets &targets);
    // The compiled-in values.
    [[nodiscard]] static NetworkTargets builtIn();
    // Takes the fields the overrides name; the file was checked as it was read.
    void apply(const NetworkOverrides &overrides);
};
