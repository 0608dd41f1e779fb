#pragma once

// Download locations of the engine's geodata files.

#include "common/record.h"

#include <QString>

// The release folder the four defaults are taken from: a build setting, or the
// run-time override file's "geodataBaseUrl" (common/network_overrides.h).
QString defaultGeoDataBase();

struct GeoXUrl {
    QString mmdb = defaultGeoDataBase() + QStringLiteral("geoip.metadb");
    QString asn = defaultGeoDataBase() + QStringLiteral("GeoLite2-ASN.mmdb");
    QString geoip = defaultGeoDataBase() + QStringLiteral("geoip.dat");
    QString geosite = defaultGeoDataBase() + QStringLiteral("geosite.dat");

// clang-format off
#define GEOX_URL_FIELDS(F) \
    F(mmdb, "mmdb", Optional) F(asn, "asn", Optional) F(geoip, "geoip", Optional) F(geosite, "geosite", Optional)
    // clang-format on
    PELKO_RECORD(GeoXUrl, GEOX_URL_FIELDS)
    PELKO_RECORD_JSON(GeoXUrl, GEOX_URL_FIELDS)

    [[nodiscard]] static GeoXUrl safeFormJson(const Json *j);
};
