/*
 * Drives one engine process over a link of JSON lines, with the test in the client's place. start
 * comes first, since it launches the process and accepts its connection, and initAndSetup then
 * loads a profile. call and waitForEvent read from the same peer, and each stores the events it
 * meets in the shared events list, so neither loses an event that the other was not looking for. A
 * reply that nobody is waiting for is dropped.
 */
#include "engine_harness.h"

#include "support/free_port.h"
#include "support/tree_path.h"

namespace pelko::testing {

EngineHarness::EngineHarness() : mixedPort(freeLoopbackPort()) {}

std::string EngineHarness::standardProfile() const {
    // The raw string opens with a line break that ends the mixed-port line, and its first part
    // stops just after a quote so that the origin's URL lands inside the quotes. Auto and Backup
    // list the worse node first, which makes a later switch to Fast visible.
    return "mixed-port: " + std::to_string(mixedPort) + R"(
mode: rule
log-level: info
proxies:
  - {name: "Fast", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "Dead", type: vmess, server: 192.0.2.2, port: 1, uuid: x, x-standin: dead}
  - {name: "Slow", type: trojan, server: 192.0.2.3, port: 1, password: x, x-standin: "slow:300"}
  - {name: "Frozen", type: ss, server: 192.0.2.4, port: 1, cipher: aes-128-gcm, password: x, x-standin: "frozen:100"}
  - {name: "Silent", type: ss, server: 192.0.2.5, port: 1, cipher: aes-128-gcm, password: x, x-standin: silent}
  - {name: "Hole", type: ss, server: 192.0.2.6, port: 1, cipher: aes-128-gcm, password: x, x-standin: blackhole}
proxy-groups:
  - {name: "Proxy", type: select, proxies: [Auto, Fast, Dead, Slow, Frozen, Silent, Hole, DIRECT]}
  - {name: "Auto", type: url-test, proxies: [Slow, Fast], url: ")" +
           origin.url("/hello") + R"("}
  - {name: "Backup", type: fallback, proxies: [Dead, Fast], hidden: true}
rules:
  - DOMAIN,direct.test,DIRECT
  - MATCH,Proxy
)";
}

bool EngineHarness::start() {
    ChildOptions options;
    options.env.push_back("PELKO_STANDIN_CONTROL=" + (dir / "control.json").string());
    if (!engine.start(pelko::testing::treePath(PELKO_ENGINE_PATH), {std::to_string(peer.port())}, options))
        return false;
    return peer.accept(5s);
}

void EngineHarness::initAndSetup(const std::string &profileYaml, const Json &selectedMap) {
    // The profile must be on disk before setupConfig, which sends only the selections and the test
    // URL.
    dir.write("home/config.yaml", profileYaml);
    callWith("initClash", {{"home-dir", (dir / "home").string()}, {"version", 1}});
    callWith("setupConfig", {{"selected-map", selectedMap}, {"test-url", origin.url("/hello")}});
}

void EngineHarness::keepEvent(const Json &line) {
    eventIds.push_back(line.value("id", std::string("<none>")));
    events.push_back(line["data"]);
}

std::optional<Json> EngineHarness::call(const std::string &method, const Json &data, std::chrono::milliseconds limit) {
    // The counter runs across all methods, so ids never repeat within a harness: initClash#1, then
    // setupConfig#2.
    const std::string id = method + "#" + std::to_string(++_next);
    if (!peer.sendLine(Json{{"method", method}, {"data", data}, {"id", id}}.dump())) return std::nullopt;
    // One deadline covers the whole wait. The time left is worked out anew for each line, so a
    // stream of events cannot stretch the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto line = peer.readLine(left);
        if (!line) return std::nullopt;
        auto j = Json::parse(*line, nullptr, false);
        if (j.is_discarded()) continue;
        if (j.value("id", std::string()) == id) return j;
        // The default "x" keeps a line without any id from passing as an event.
        if (j.value("id", std::string("x")).empty()) keepEvent(j);
    }
}

std::optional<Json> EngineHarness::callWith(const std::string &method, const Json &params,
                                            std::chrono::milliseconds limit) {
    return call(method, params.dump(), limit);
}

std::optional<Json> EngineHarness::waitForEvent(const std::string &type, const std::function<bool(const Json &)> &test,
                                                std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The scan starts at the oldest kept event and removes nothing, so an event that matched once
    // can match again in a later call.
    std::size_t seen = 0;
    for (;;) {
        for (; seen < events.size(); ++seen)
            if (events[seen].value("type", std::string()) == type && test(events[seen]["data"]))
                return events[seen]["data"];
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        auto line = peer.readLine(left);
        if (!line) return std::nullopt;
        auto j = Json::parse(*line, nullptr, false);
        if (!j.is_discarded() && j.value("id", std::string("x")).empty()) keepEvent(j);
    }
}

void EngineHarness::writeControl(const Json &control) const {
    // Written beside and renamed, so the engine never reads half a file.
    dir.write("control.json.tmp", control.dump());
    std::filesystem::rename(dir / "control.json.tmp", dir / "control.json");
}

}  // namespace pelko::testing
