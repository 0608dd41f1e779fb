/*
 * Reads the JSON answers of address lookups into an IpInfo. The four public readers differ only in
 * the two key names they pass to one shared reader, which reports a wrong shape as an error
 * result.
 */
#include "models/ip_info.h"

namespace {
Result<IpInfo> read(const Json &j, const char *ipKey, const char *countryKey) {
    const auto text = [&j](const char *key) -> std::optional<QString> {
        if (!j.is_object()) return std::nullopt;
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const auto ip = text(ipKey);
    const auto country = text(countryKey);
    // Only an absent key or a non-string value fails; an empty text passes.
    if (!ip || !country) return Result<IpInfo>::error(QStringLiteral("invalid json"));
    return Result<IpInfo>::success(IpInfo{*ip, *country});
}
}  // namespace

Result<IpInfo> IpInfo::fromIpCountryJson(const Json &j) { return read(j, "ip", "country"); }
Result<IpInfo> IpInfo::fromIpCountryCodeJson(const Json &j) { return read(j, "ip", "country_code"); }
Result<IpInfo> IpInfo::fromQueryCountryCodeJson(const Json &j) { return read(j, "query", "countryCode"); }
Result<IpInfo> IpInfo::fromIpCcJson(const Json &j) { return read(j, "ip", "cc"); }
