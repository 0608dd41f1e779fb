/*
 * Answers JSON requests that arrive line by line over a link to the client, and pushes events of
 * its own on the same link. A line goes through handleLine to dispatch, which picks the action by
 * method name, and the answer carries the request's id back. Loading a configuration replaces the
 * profile, proxy table, providers and mode together, and routing decisions read that shared state.
 * Slow work runs as coroutines or timers on the io context; they hold a plain pointer to the
 * engine, which must outlive them, and compare epoch counters to notice that they are outdated.
 */
#include "engine.h"

#include "behaviour.h"
#include "delay_test.h"
#include "home_files.h"
#include "router.h"
#include "sha256.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace pelko::standin {
namespace {

// A higher rank is more severe. Any unknown name ranks as silent, so an unrecognised configured
// level turns the log off.
int levelRank(const std::string &level) {
    if (level == "debug") return 0;
    if (level == "info") return 1;
    if (level == "warning") return 2;
    if (level == "error") return 3;
    return 4;  // silent
}

std::int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Requests with parameters carry the JSON text of the record in "data".
std::optional<Json> paramsOf(const Json &data) {
    // The record is text inside JSON, so it is parsed a second time: data must be a string such as
    // "{\"mode\":\"rule\"}", not the object itself. Parsing runs without exceptions, and bad text
    // gives nullopt.
    if (!data.is_string()) return std::nullopt;
    auto parsed = Json::parse(data.get<std::string>(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

// A missing key, a value of another type and an empty string all give "", so callers cannot tell
// them apart.
std::string textOf(const Json &obj, const char *key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string trim(const std::string &s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Text of nothing but white space has no first character to cut from; without this return,
    // substr would throw.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Opens the file for appending on each call and closes it on return, so the line is written out
// even when the request being traced ends the process.
void trace(const std::string &method, const Json &data) {
    const char *path = std::getenv(kTraceFileVariable);
    if (path == nullptr || *path == '\0') return;
    std::ofstream out(path, std::ios::app);
    out << Json{{"method", method}, {"data", data}}.dump() << '\n';
}

[[noreturn]] void crashNow() {
    // Abnormal end without leaving a core file behind in the test folders.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // Restores the default action, so that no installed handler can intercept the abort.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

Engine::Engine(asio::io_context &io)
    : _io(io), _link(
                   io, [this](std::string line) { handleLine(std::move(line)); }, [this] { _io.stop(); }),
      _mixed(io, *this), _trafficTimer(io) {
    // Loads an empty profile, so the table can answer getProxies and resolve names before the
    // first setupConfig.
    _table.load(Profile{}, {});
}

bool Engine::connect(std::uint16_t port) {
    if (auto err = _link.connect(port); !err.empty()) {
        std::cerr << "standin: cannot reach the client on 127.0.0.1:" << port << ": " << err << "\n";
        _exitCode = 1;
        return false;
    }
    _link.start();
    startTraffic();
    return true;
}

// Takes one sample a second by arming the timer again from its own handler. A cancelled wait
// arrives with ec set and ends the chain.
void Engine::startTraffic() {
    _trafficTimer.expires_after(std::chrono::seconds(1));
    _trafficTimer.async_wait([this](const boost::system::error_code &ec) {
        if (ec) return;
        _connections.sample();
        startTraffic();
    });
}

// Sends one answer line. Code 0 means the request was handled, and the data may still hold a
// refusal as text; -1 marks bad data, an exception or an unknown method.
void Engine::reply(const std::string &method, const std::string &id, Json data, int code) {
    Json line = {{"method", method}, {"data", std::move(data)}, {"id", id}, {"code", code}};
    _link.send(line.dump());
}

// Events use the same envelope as answers but with the method "message" and an empty id, which is
// how they differ from the answer to a request.
void Engine::event(const std::string &type, Json data) {
    Json line = {{"method", "message"}, {"data", {{"type", type}, {"data", std::move(data)}}}, {"id", ""}, {"code", 0}};
    _link.send(line.dump());
}

void Engine::log(const std::string &level, const std::string &payload) {
    // With the level at "warning" (2), an "info" message (1) is dropped. The last test is needed
    // for silent: a message of unknown level also ranks 4 and would otherwise pass.
    if (!_logging || levelRank(level) < levelRank(_logLevel) || levelRank(_logLevel) >= 4) return;
    event("log", {{"LogLevel", level}, {"Payload", payload}});
}

void Engine::connectionOpened(const Connection &c) { event("request", c.toJson()); }

// Runs the rules for a host, resolves the chosen target to a node, then asks the policy whether
// that node is blocked now. The control settings are read on each call, so a change applies from
// the next decision. Without a profile the rule list is empty.
RouteDecision Engine::decide(const std::string &host) {
    RouteDecision d;
    d.choice = route(_mode, _profile ? _profile->rules : std::vector<std::string>{}, host);
    d.via = _table.resolve(d.choice.target, readControl());
    d.blocked = _policy.isBlocked(d.via.node, wallMs());
    return d;
}

// Skips mode and rules for a proxy named by the caller. An unknown name is still resolved, so
// known has to be checked before the rest is relied on.
RouteDecision Engine::decideFor(const std::string &proxyName) {
    RouteDecision d;
    d.known = _table.has(proxyName);
    d.choice = {proxyName, "", ""};
    d.via = _table.resolve(proxyName, readControl());
    d.blocked = _policy.isBlocked(d.via.node, wallMs());
    return d;
}

void Engine::handleLine(std::string line) {
    line = trim(line);
    if (line.empty()) return;
    auto request = Json::parse(line, nullptr, false);
    // Such a line has no id to answer to, so it is only reported on standard error.
    if (request.is_discarded() || !request.is_object()) {
        std::cerr << "standin: link line is not a JSON object, ignored\n";
        return;
    }
    const auto method = textOf(request, "method");
    const auto id = textOf(request, "id");
    const auto data = request.contains("data") ? request["data"] : Json();
    // An exception thrown while dispatching becomes an answer with code -1 under the same id, so
    // one bad request does not stop the engine.
    try {
        dispatch(method, id, data);
    } catch (const std::exception &e) {
        reply(method, id, std::string("engine error: ") + e.what(), -1);
    }
}

void Engine::dispatch(const std::string &m, const std::string &id, const Json &data) {
    // Tracing comes before the silent check, so requests that are deliberately left unanswered are
    // still recorded.
    trace(m, data);
    if (readControl().silent.count(m) != 0) return;
    // Parsed for every method, but empty for those that send a plain string, a boolean or nothing.
    // Only the branches that need a record treat that as bad data.
    auto params = paramsOf(data);
    auto text = [&]() { return data.is_string() ? data.get<std::string>() : std::string(); };
    auto badData = [&] { reply(m, id, "bad data for " + m, -1); };

    if (m == "initClash") {
        if (!params || textOf(*params, "home-dir").empty()) return reply(m, id, false);
        _homeDir = textOf(*params, "home-dir");
        _initialised = true;
        return reply(m, id, true);
    }
    if (m == "getIsInit") return reply(m, id, _initialised);
    if (m == "forceGc") return reply(m, id, true);
    if (m == "validateConfig") {
        if (!data.is_string()) return badData();
        auto loaded = loadProfile(text());
        // Before initClash there is no home folder to hold the provider paths against, so that
        // check is left out.
        if (loaded.profile && !_homeDir.empty()) loaded.error = confineProviderPaths(*loaded.profile, _homeDir);
        return reply(m, id, loaded.error);
    }
    if (m == "getConfig") {
        if (!data.is_string()) return badData();
        auto raw = loadRaw(text());
        if (!raw.raw) return reply(m, id, raw.error, -1);
        // The engine reports its rule list under "rule".
        Json out = Json::object();
        for (auto &[k, v] : raw.raw->items()) out[k == "rules" ? "rule" : k] = v;
        return reply(m, id, std::move(out));
    }
    if (m == "setupConfig") {
        if (!params) return badData();
        return reply(m, id, setupConfig(*params));
    }
    if (m == "updateConfig") {
        if (!params) return badData();
        return reply(m, id, updateConfig(*params));
    }
    if (m == "getProxies") {
        // The counter starts at 0 with each setupConfig. If groupsHiddenFor is 2, reads 1 and 2
        // get an empty table and read 3 gets the real one.
        if (++_proxiesReads <= readControl().groupsHiddenFor) return reply(m, id, ProxyTable().toJson());
        return reply(m, id, _table.toJson());
    }
    if (m == "changeProxy") {
        if (!params) return badData();
        const auto group = textOf(*params, "group-name"), proxy = textOf(*params, "proxy-name");
        const auto control = readControl();
        // A group listed here is answered with its configured text, and the selection stays as it
        // was.
        if (auto refused = control.refuse.find(group); refused != control.refuse.end())
            return reply(m, id, refused->second);
        auto err = _table.select(group, proxy);
        if (err.empty()) log("info", "[Proxy] " + group + " now uses " + proxy);
        return reply(m, id, err);
    }
    if (m == "schedulerPolicy") {
        if (!params) return badData();
        auto answer = _policy.answer(*params, _configSha256, readControl().schedulerPolicy);
        if (!answer) return;  // the fault mode swallows this answer
        return reply(m, id, answer->dump());
    }
    if (m == "getTraffic" || m == "getTotalTraffic") {
        // The flag is a bare boolean in data; anything else counts as false.
        const bool onlyProxied = data.is_boolean() && data.get<bool>();
        const auto t = m == "getTraffic" ? _connections.rate(onlyProxied) : _connections.total(onlyProxied);
        return reply(m, id, Json{{"up", t.up}, {"down", t.down}}.dump());
    }
    if (m == "resetTraffic") {
        _connections.resetTraffic();
        return reply(m, id, true);
    }
    if (m == "asyncTestDelay" || m == "asyncProbeData") {
        if (!params) return badData();
        return runTest(m, id, *params, m == "asyncProbeData");
    }
    if (m == "getConnections") return reply(m, id, _connections.toJson().dump());
    if (m == "closeConnections" || m == "resetConnections") {
        _connections.closeAll();
        return reply(m, id, true);
    }
    if (m == "closeConnection") return reply(m, id, _connections.close(text()));
    if (m == "getExternalProviders") return reply(m, id, _providers.list().dump());
    if (m == "getExternalProvider") {
        auto p = _providers.find(text());
        return reply(m, id, p ? p->dump() : std::string());
    }
    if (m == "updateGeoData") return reply(m, id, std::string());  // no downloads in the stand-in
    if (m == "updateExternalProvider") {
        auto err = _providers.update(text());
        // The answer goes out before the event, so the client sees its request finished before it
        // hears that the provider was loaded.
        reply(m, id, err);
        if (err.empty()) event("loaded", text());
        return;
    }
    if (m == "sideLoadExternalProvider") {
        if (!params) return badData();
        auto name = textOf(*params, "providerName");
        auto err = _providers.sideLoad(name, textOf(*params, "data"));
        reply(m, id, err);
        if (err.empty()) event("loaded", name);
        return;
    }
    if (m == "startLog" || m == "stopLog") {
        _logging = m == "startLog";
        return reply(m, id, true);
    }
    if (m == "startListener") return startListener(id);
    if (m == "stopListener") {
        _listening = false;
        // Invalidates a delayed opening that is still waiting in startListener.
        ++_listenerEpoch;
        _mixed.close();
        return reply(m, id, true);
    }
    if (m == "getMemory") {
        // The second number in statm is the resident size in pages: 2500 pages of 4096 bytes give
        // "10240000". If the file cannot be read, the answer is "0".
        long pages = 0, resident = 0;
        std::ifstream statm("/proc/self/statm");
        statm >> pages >> resident;
        return reply(m, id, std::to_string(resident * ::sysconf(_SC_PAGESIZE)));
    }
    if (m == "crash") {
        Json line = {{"method", m}, {"data", true}, {"id", id}, {"code", 0}};
        // The crash is passed to the link as a callback, because aborting right here could end the
        // process before the answer is sent.
        _link.send(line.dump(), [] { crashNow(); });
        return;
    }
    if (m == "deleteFile") {
        if (!data.is_string()) return badData();
        return reply(m, id, deleteFile(text()));
    }
    reply(m.empty() ? std::string("message") : m, id, "unsupported method " + m, -1);
}

// All checks on the file come before the first member is changed, so a configuration that fails to
// load leaves the running one in place. An error from the last step is different: by then the new
// profile is active and only its port could not be opened.
std::string Engine::setupConfig(const Json &params) {
    if (!_initialised) return "engine is not initialised";
    const auto path = _homeDir / "config.yaml";
    auto loaded = loadProfile(path);
    if (!loaded.profile) return loaded.error;
    if (auto err = confineProviderPaths(*loaded.profile, _homeDir); !err.empty()) return err;
    std::map<std::string, std::string> selected;
    // Entries whose value is not a string are skipped.
    if (auto it = params.find("selected-map"); it != params.end() && it->is_object())
        for (const auto &[g, p] : it->items())
            if (p.is_string()) selected[g] = p.get<std::string>();
    _testUrl = textOf(params, "test-url");
    // Starts the hiding of groups in getProxies afresh for this configuration.
    _proxiesReads = 0;
    _profile = std::move(loaded.profile);
    _table.load(*_profile, selected);
    _providers.load(*_profile);
    _mode = _profile->mode;
    _logLevel = _profile->logLevel;
    // The digest of the bytes that were parsed, not of the file as it is now:
    // the client may already be writing the next configuration.
    _configSha256 = loaded.sha256;
    _policy.configurationChanged();
    log("info", "[Config] loaded " + std::to_string(_profile->nodes.size()) + " proxies and " +
                    std::to_string(_profile->groups.size()) + " groups, mode " + _mode);
    // Has to follow the assignments above, since it reads the new profile and the default test
    // URL.
    startHealthChecks();
    return applyMixedPort(_profile->mixedPort);
}

// Applies only the fields that are present, in order. An invalid mode returns before the log level
// and port are looked at.
std::string Engine::updateConfig(const Json &params) {
    if (auto m = textOf(params, "mode"); !m.empty()) {
        if (m != "rule" && m != "global" && m != "direct") return "invalid mode " + m;
        _mode = m;
    }
    if (auto l = textOf(params, "log-level"); !l.empty()) _logLevel = l;
    if (auto it = params.find("mixed-port"); it != params.end() && it->is_number_integer())
        return applyMixedPort(it->get<int>());
    return {};
}

// The port is remembered even when nothing is open, for a later startListener. An open listener is
// moved only if the number differs, so repeating the same port leaves it alone.
std::string Engine::applyMixedPort(int port) {
    const bool changed = port != _mixedPort;
    _mixedPort = port;
    if (!changed || !_listening || !_mixed.isOpen()) return {};
    auto err = _mixed.open(port);
    if (!err.empty()) log("error", "[Listener] " + err);
    return err;
}

void Engine::startListener(const std::string &id) {
    const auto fault = readControl().listener;
    _listening = true;
    // Each start gets its own number. After a start, stop and start, _listening is true again, and
    // only the epoch tells the first timer that it is outdated.
    const auto epoch = ++_listenerEpoch;
    if (fault.kind == ListenerFaultKind::Never) return reply("startListener", id, true);
    if (fault.kind == ListenerFaultKind::Late) {
        auto timer = std::make_shared<asio::steady_timer>(_io, std::chrono::milliseconds(fault.delayMs));
        // The handler captures the timer to keep it alive until it fires; destroying it earlier
        // would cancel the wait.
        timer->async_wait([this, timer, epoch](const boost::system::error_code &ec) {
            if (ec || epoch != _listenerEpoch || !_listening) return;
            if (auto err = _mixed.open(_mixedPort); !err.empty()) log("error", "[Listener] " + err);
        });
        return reply("startListener", id, true);
    }
    // Starting again on the port already in use succeeds without reopening it.
    if (_mixed.isOpen() && _mixed.port() == _mixedPort) return reply("startListener", id, true);
    auto err = _mixed.open(_mixedPort);
    if (!err.empty()) {
        log("error", "[Listener] " + err);
        std::cerr << "standin: " << err << "\n";
    }
    reply("startListener", id, err.empty());
}

void Engine::runTest(const std::string &method, const std::string &id, const Json &params, bool probe) {
    TestRequest req;
    req.proxyName = textOf(params, "proxy-name");
    req.testUrl = textOf(params, "test-url");
    if (req.testUrl.empty()) req.testUrl = _testUrl;
    // When the timeout is missing or not a number, the default in TestRequest stays; min-bytes
    // works the same way.
    if (auto it = params.find("timeout"); it != params.end() && it->is_number()) req.timeoutMs = it->get<int>();
    if (auto it = params.find("min-bytes"); it != params.end() && it->is_number())
        req.minBytes = it->get<std::int64_t>();
    // Spawned, so that dispatch returns and other requests are served while the test runs. The
    // task takes its arguments by value because it outlives params.
    asio::co_spawn(_io, testTask(method, id, std::move(req), probe), asio::detached);
}

awaitable<void> Engine::testTask(std::string method, std::string id, TestRequest req, bool probe) {
    // (No co_await inside ?: — GCC 12 miscompiles it.)
    std::optional<Json> result;
    if (probe) result = co_await runDataProbe(*this, req);
    else result = co_await runDelayTest(*this, req);
    if (!result) co_return;  // a silent node: the engine never answers
    // Recorded before the answer is sent, so a getProxies that follows the answer already sees
    // this delay.
    if (!probe) _table.recordDelay(req.proxyName, (*result)["value"].get<int>());
    // A probe's null result is answered with an empty string, not with the text "null".
    if (result->is_null()) {
        reply(method, id, std::string());
        co_return;
    }
    reply(method, id, result->dump());
    if (!probe) event("delay", *result);
}

void Engine::startHealthChecks() {
    // Ends the loops of the previous configuration, each at its next epoch check.
    const auto epoch = ++_healthEpoch;
    for (const auto &g : _profile->groups) {
        // A group without an interval is measured only on request.
        if (g.type != "URLTest" || g.intervalS <= 0) continue;
        const auto url = g.testUrl.empty() ? _testUrl : g.testUrl;
        if (url.empty()) continue;
        // Each member gets its own loop, so a proxy listed in two such groups is measured by both.
        // The name and URL are copied, since the profile can be replaced while the loop waits.
        for (const auto &member : g.members)
            asio::co_spawn(_io, healthCheck(member, url, g.intervalS, epoch), asio::detached);
    }
}

awaitable<void> Engine::healthCheck(std::string member, std::string url, int intervalS, std::uint64_t epoch) {
    // Like a real engine, a URLTest group with an interval measures its
    // members on load and then every interval; each result picks the group's member and is
    // pushed as a delay event. A newer configuration ends the loop.
    for (;;) {
        TestRequest req;
        req.proxyName = member;
        req.testUrl = url;
        auto result = co_await runDelayTest(*this, req);
        // Checked before recording, so a test begun under the old configuration cannot write its
        // delay into the new table.
        if (epoch != _healthEpoch) co_return;
        if (result) {
            _table.recordDelay(member, (*result)["value"].get<int>());
            event("delay", *result);
        }
        // The wait begins when the test ends: with an interval of 300 and a test of 2 seconds,
        // measurements start 302 seconds apart.
        asio::steady_timer wait(_io, std::chrono::seconds(intervalS));
        boost::system::error_code ec;
        co_await wait.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (ec || epoch != _healthEpoch) co_return;
    }
}

std::string Engine::deleteFile(const std::string &path) {
    // Only entries below the home folder the client handed over: the link
    // must not be a way to delete anything else on the machine. The client
    // sends folders too (a profile's providers, everything on clear-data).
    if (_homeDir.empty()) return "engine is not initialised";
    // A relative path is taken from the working directory, not from the home folder. The home
    // folder itself is refused, since only entries strictly below it qualify.
    return removeBelowHome(_homeDir, path);
}

}  // namespace pelko::standin
