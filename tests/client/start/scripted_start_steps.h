#pragma once

// The start's steps as the tests (and the proxy client stub) take them: each
// step records its call and answers what the script says. Given an engine,
// the listener steps run on it for real, the mixed port is waited for on
// loopback, and the start is kept in a proxy state cell, as the controller's
// steps do over its cells.

#include "common/future_ext.h"
#include "core/core_service.h"
#include "manager/start/safe_start_transaction.h"
#include "manager/start/wait_for_listening.h"
#include "models/state/proxy_state.h"
#include "providers/cells/state_cell.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class ScriptedStartSteps final : public StartSteps {
public:
    // What each step answers; by default a start that succeeds with the system proxy on.
    struct Script {
        bool exiting = false;
        bool running = false;
        bool core = true;
        bool profileReady = true;
        ProfileApplyResult apply{true, ProfileApplyStage::done, {}, 3, GlobalSyncStatus::synced};
        Mode mode = Mode::rule;
        bool systemProxy = true;
        bool mixedPort = true;
        int staleAtCheck = 0;  // 1..4: that staleness check answers true
        std::string throwIn;   // a step's name: it throws "boom"
        // A waiting step's name: how long it takes on the clock.
        std::map<std::string, std::chrono::milliseconds> takes{};
    };

    // The real side: an engine whose listeners the start drives, the proxy
    // state the start records (its running flag and system-proxy switch
    // answer isRunning and systemProxyEnabled), and the mixed port's wait.
    struct Engine {
        CoreService &service;
        StateCell<ProxyState> &state;
        int port = 0;
        ListeningWait wait{};
    };

    explicit ScriptedStartSteps(Script s) : script(std::move(s)) {}
    ScriptedStartSteps(Script s, Engine engine) : script(std::move(s)), _engine(engine) {}

    Script script;
    std::vector<std::string> calls;
    std::vector<QString> events;
    // Each stage report and wait line as it comes (none: only kept).
    std::function<void(const QString &)> log;
    // The engine's answers to starting the listeners and to the roll-back's stop.
    std::optional<bool> listenerStarted;
    std::optional<bool> stopAnswered;
    // The mixed port wait's lines.
    std::vector<QString> waitLines;

    void onStage(const StartStageEvent &e) override {
        events.push_back(e.toString());
        if (log) log(e.toString());
    }
    bool isExiting() override {
        call("isExiting");
        return script.exiting;
    }
    bool isRunning() override {
        call("isRunning");
        return _engine ? _engine->state.value().isStart : script.running;
    }
    QCoro::Task<bool> ensureCoreConnected() override {
        call("ensureCoreConnected");
        co_await takeItsTime("ensureCoreConnected");
        co_return _engine ? _engine->service.isConnected() : script.core;
    }
    bool isStale() override {
        call("isStale");
        return ++_staleChecks == script.staleAtCheck;
    }
    QCoro::Task<bool> isProfileReady() override {
        call("isProfileReady");
        co_await takeItsTime("isProfileReady");
        co_return script.profileReady;
    }
    QCoro::Task<ProfileApplyResult> applyCurrentProfile() override {
        call("applyCurrentProfile");
        co_await takeItsTime("applyCurrentProfile");
        co_return script.apply;
    }
    Mode currentMode() override {
        call("currentMode");
        return script.mode;
    }
    QCoro::Task<> startListeners() override {
        call("startListeners");
        co_await takeItsTime("startListeners");
        if (!_engine) co_return;
        QCoro::Task<bool> listening = _engine->service.startListener();
        listenerStarted = co_await std::move(listening);
    }
    bool systemProxyEnabled() override {
        call("systemProxyEnabled");
        return _engine ? _engine->state.value().systemProxy : script.systemProxy;
    }
    QCoro::Task<bool> waitMixedPort() override {
        call("waitMixedPort");
        co_await takeItsTime("waitMixedPort");
        if (!_engine) co_return script.mixedPort;
        const int port = _engine->port;
        QCoro::Task<bool> waiting = waitForListening([] { return false; },
                                                     [this](const QString &line) {
                                                         if (log) log(line);
                                                         waitLines.push_back(line);
                                                     },
                                                     [port] { return probeLoopbackPort(port); }, _engine->wait);
        co_return co_await std::move(waiting);
    }
    QCoro::Task<> rollbackListeners() override {
        call("rollbackListeners");
        co_await takeItsTime("rollbackListeners");
        if (!_engine) co_return;
        QCoro::Task<bool> stopping = _engine->service.stopListener();
        stopAnswered = co_await std::move(stopping);
    }
    QCoro::Task<> handleStart() override {
        call("handleStart");
        co_await takeItsTime("handleStart");
        if (!_engine) co_return;
        ProxyState s = _engine->state.value();
        s.isStart = true;
        _engine->state.set(s);
    }

    [[nodiscard]] bool called(const std::string &name) const {
        return std::find(calls.begin(), calls.end(), name) != calls.end();
    }

private:
    QCoro::Task<> takeItsTime(std::string name) {
        const auto it = script.takes.find(name);
        if (it != script.takes.end()) co_await sleepFor(it->second);
    }
    void call(const std::string &name) {
        calls.push_back(name);
        if (script.throwIn == name) throw std::runtime_error("boom");
    }

    std::optional<Engine> _engine;
    int _staleChecks = 0;
};
