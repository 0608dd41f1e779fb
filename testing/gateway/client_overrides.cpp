/*
 * Builds the settings that point a client at local addresses, and writes the files that some of
 * those addresses fetch. clientOverrides only computes: it picks a host name and an IP from the
 * config, forms one HTTPS and one loopback HTTP base, and puts the addresses together from them.
 * writeClientFiles stores content under the matching paths, so generate_204, probe/ and ip/ must
 * stay the same in both.
 */
#include "client_overrides.h"

#include <fstream>
#include <string>

namespace standin {

namespace {

// The address every public-address service reports: a documentation address.
constexpr const char *kPublicIp = "198.51.100.7";

// Creates missing parent folders first and replaces an existing file; binary mode keeps the bytes
// exactly as given.
void writeFile(const std::filesystem::path &path, const std::string &content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

nlohmann::json clientOverrides(const nlohmann::json &config, uint16_t port, uint16_t adminPort,
                               const std::filesystem::path &caFile) {
    const auto names = config.value("dnsNames", std::vector<std::string>{"localhost"});
    // A dnsNames list that is present but empty passes value's default by, so it needs this
    // fallback of its own.
    const std::string host = names.empty() ? std::string("localhost") : names.front();
    const auto &addresses = config.value("addresses", nlohmann::json::array());
    // Only the first address is used, and an entry without "ip" throws.
    const std::string ip = addresses.empty() ? std::string("127.0.0.1") : addresses.front().at("ip").get<std::string>();
    const std::string tls = "https://" + ip + ":" + std::to_string(port);
    const std::string admin = "http://127.0.0.1:" + std::to_string(adminPort);
    const std::string page = admin + "/generate_204";

    nlohmann::json o = nlohmann::json::object();
    // Passed on unchanged: the gateway checks requests with uid 0 against the same config key, so
    // both sides must hold one secret.
    o["appSecretHex"] = config.value("appSecretHex", std::string());
    // The labels its rescue bundles are sealed with, when it was given its own.
    for (const char *key : {"rescueHkdfInfo", "rescueAad"})
        if (config.contains(key)) o[key] = config[key];
    for (const char *key : {"hostA1", "hostA2", "hostB1", "hostB2"}) o[key] = host;
    for (const char *key : {"addrE", "addrV", "addrC1", "addrC2", "internetProbeAddr"}) o[key] = ip;
    for (const char *key : {"builtinPort", "cdnProbePort", "internetProbePort"}) o[key] = port;
    for (const char *key : {"resolverR1", "resolverR2", "resolverR3"}) o[key] = tls + "/resolve";
    // Present but empty, so the client is given no entries for these lists.
    for (const char *key : {"cdnSeeds", "cdnRanges", "rescueUrls"}) o[key] = nlohmann::json::array();
    o["manifestUrl"] = tls + "/fallback/emergency-manifest.json";
    o["extraCaFile"] = caFile.string();
    for (const char *key : {"guestWarmUpUrl", "delayTestUrl", "defaultTestUrl", "reachTestUrl", "crossCheckTestUrl"})
        o[key] = page;
    o["connCheckUrls"] = {page, page, page, page};
    o["probeTargetUrls"] = {admin + "/probe/1MB.bin", admin + "/probe/10MB.zip", admin + "/probe/32KB.bin"};
    nlohmann::json ipChecks = nlohmann::json::array();
    // Counts from 1 to 7 because writeClientFiles stores answers[0] as ip/1 and answers[6] as
    // ip/7; both loops must change together.
    for (int i = 1; i <= 7; ++i) ipChecks.push_back(admin + "/ip/" + std::to_string(i));
    o["ipCheckUrls"] = ipChecks;
    // This build delivers no analytics (no key); the hosts still stay here.
    o["analyticsHostEu"] = ip + ":" + std::to_string(port);
    o["analyticsHostUs"] = ip + ":" + std::to_string(port);
    o["updateMirrorBase"] = admin;
    o["geodataBaseUrl"] = admin + "/geodata/";
    o["supportChatBase"] = tls;
    return o;
}

void writeClientFiles(const std::filesystem::path &filesDir) {
    writeFile(filesDir / "generate_204", {});
    // The names only have to match the probe addresses: each file holds 64 * 1024 = 65536 zero
    // bytes, whatever size its name states.
    for (const char *name : {"1MB.bin", "10MB.zip", "32KB.bin"})
        writeFile(filesDir / "probe" / name, std::string(64 * 1024, '\0'));
    // In race order, each in its service's shape.
    const std::string ip = kPublicIp;
    // Position decides which address gets which field names: answers[4], with "query" and
    // "countryCode", is served as ip/5, and answers[6], with "country", as ip/7.
    const std::string answers[] = {
        R"({"ip":")" + ip + R"(","country_code":"SG"})",   R"({"ip":")" + ip + R"(","cc":"SG"})",
        R"({"ip":")" + ip + R"(","country_code":"SG"})",   R"({"ip":")" + ip + R"(","cc":"SG"})",
        R"({"query":")" + ip + R"(","countryCode":"SG"})", R"({"ip":")" + ip + R"(","country_code":"SG"})",
        R"({"ip":")" + ip + R"(","country":"SG"})",
    };
    for (int i = 0; i < 7; ++i) writeFile(filesDir / "ip" / std::to_string(i + 1), answers[i]);
}

}  // namespace standin
