#include "standin_gateway.h"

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

// A file that cannot be opened gives an empty string; the polling in start counts on this while
// ready.json does not exist yet.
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
        // Only the low eight bits of each draw are kept, and they give two digits: 0xAF becomes
        // "af", so 32 bytes make 64 characters.
        const unsigned b = rd() & 0xFF;
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

std::optional<int> jsonInt(const std::string &text, const std::string &key) {
    std::smatch m;
    // The digits must follow the colon directly; a space or a quote there gives nullopt.
    if (!std::regex_search(text, m, std::regex("\"" + key + "\":([0-9]+)"))) return std::nullopt;
    return std::stoi(m[1].str());
}

}  // namespace

bool StandinGateway::start(const fs::path &dir) {
    const fs::path gwDir = dir / "gateway";
    std::error_code ec;
    fs::create_directories(gwDir, ec);
    if (ec) {
        _error = "cannot make " + gwDir.string() + ": " + ec.message();
        return false;
    }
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
    // The steady clock keeps the deadline right even if the wall clock is changed during the wait.
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < until && ready.find("adminPort") == std::string::npos;) {
        std::this_thread::sleep_for(20ms);
        ready = readFile(gwDir / "ready.json");
    }
    if (!jsonInt(ready, "adminPort")) {
        _error = "gateway not ready within 5 s";
        return false;
    }
    // The stand-in names itself for every target the client has, in a file
    // of its own (and serves what its check and probe addresses fetch).
    _overrides = gwDir / "client-overrides.json";
    return true;
}

}  // namespace pelko::bench
