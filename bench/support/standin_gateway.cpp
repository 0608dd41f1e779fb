#include "standin_gateway.h"

#include "common/request/request_targets.h"
#include "support/tree_path.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace pelko::bench {

namespace {

std::string readFile(const fs::path &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path &p, const std::string &text) { std::ofstream(p) << text; }

std::string randomHex(int bytes) {
    std::random_device rd;
    static const char *digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        const unsigned b = rd() & 0xFF;
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::optional<int> jsonInt(const std::string &text, const std::string &key) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\"" + key + "\":([0-9]+)"))) return std::nullopt;
    return std::stoi(m[1].str());
}

}  // namespace

bool StandinGateway::start(const fs::path &dir) {
    const fs::path gwDir = dir / "gateway";
    std::error_code ec;
    fs::create_directories(gwDir / "files", ec);
    if (ec) {
        _error = "cannot make " + gwDir.string() + ": " + ec.message();
        return false;
    }
    // The page the guest warm-up's delay tests reach.
    writeFile(gwDir / "files" / "generate_204", "");
    const std::string secret = randomHex(32);
    writeFile(dir / "gateway.json",
              R"({"dir":")" + gwDir.string() + R"(","appSecretHex":")" + secret +
                  R"(","dnsNames":["gw-a.test"],"addresses":[{"ip":"127.0.0.2","mode":"ok"}],"guestMode":true,)"
                  R"("slowMs":600})");
    if (!_process.start(pelko::testing::treePath(PELKO_GATEWAY), {(dir / "gateway.json").string()})) {
        _error = "gateway did not start: " + _process.error();
        return false;
    }
    std::string ready;
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < until && ready.find("adminPort") == std::string::npos;) {
        std::this_thread::sleep_for(20ms);
        ready = readFile(gwDir / "ready.json");
    }
    const auto port = jsonInt(ready, "port");
    const auto admin = jsonInt(ready, "adminPort");
    if (!port || !admin) {
        _error = "gateway not ready within 5 s";
        return false;
    }
    const std::string p = std::to_string(*port);
    const std::string doh = "https://127.0.0.2:" + p + "/resolve";
    // The admin port's file server answers the warm-up, delay tests and the
    // public-address checks (which then find no address: no outside service
    // is asked).
    const std::string page = "http://127.0.0.1:" + std::to_string(*admin) + "/generate_204";
    std::string ipChecks;
    for (int i = 0; i < RequestTargets::ipServiceCount; ++i) ipChecks += (i == 0 ? "\"" : ",\"") + page + "\"";
    _overrides = dir / "overrides.json";
    writeFile(_overrides,
              R"({"appSecretHex":")" + secret +
                  R"(","hostA1":"gw-a.test","hostA2":"gw-a.test","hostB1":"gw-a.test","hostB2":"gw-a.test",)"
                  R"("addrE":"127.0.0.2","addrV":"127.0.0.2","addrC1":"127.0.0.2","addrC2":"127.0.0.2",)"
                  R"("builtinPort":)" +
                  p + R"(,"cdnProbePort":)" + p + R"(,"cdnSeeds":[],"cdnRanges":[],"rescueUrls":[],"resolverR1":")" +
                  doh + R"(","resolverR2":")" + doh + R"(","resolverR3":")" + doh + R"(","manifestUrl":")" +
                  "https://127.0.0.2:" + p + R"(/fallback/manifest.json","extraCaFile":")" +
                  (gwDir / "ca.pem").string() + R"(","internetProbeAddr":"127.0.0.2","internetProbePort":)" + p +
                  R"(,"guestWarmUpUrl":")" + page + R"(","delayTestUrl":")" + page + R"(","defaultTestUrl":")" + page +
                  R"(","reachTestUrl":")" + page + R"(","crossCheckTestUrl":")" + page + R"(","probeTargetUrls":[")" +
                  page + R"("],"ipCheckUrls":[)" + ipChecks +
                  R"(],"analyticsHostEu":"127.0.0.2","analyticsHostUs":"127.0.0.2"})");
    return true;
}

}  // namespace pelko::bench
