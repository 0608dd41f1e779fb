#pragma once

#include "common/json.h"
#include "common/record.h"
#include "common/result.h"

#include <QString>

// The result of one public-address lookup. One reader per answer shape; each
// fails with "invalid json" unless both keys hold texts.
struct IpInfo {
    QString ip;
    QString countryCode;

#define IP_INFO_FIELDS(F) F(ip, "ip", Skip) F(countryCode, "countryCode", Skip)
    PELKO_RECORD(IpInfo, IP_INFO_FIELDS)
#undef IP_INFO_FIELDS

    static Result<IpInfo> fromIpCountryJson(const Json &j);         // "ip", "country"
    static Result<IpInfo> fromIpCountryCodeJson(const Json &j);     // "ip", "country_code"
    static Result<IpInfo> fromQueryCountryCodeJson(const Json &j);  // "query", "countryCode"
    static Result<IpInfo> fromIpCcJson(const Json &j);              // "ip", "cc"
};
