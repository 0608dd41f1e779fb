/*
 * Takes the proxy from stopped to running and back. safeStart notes a user's press in the connect
 * flow and then asks the gate; an admitted start runs startBody, which gives the transaction a
 * ControllerStartSteps over this controller. startTransactionProvider is up for the length of that
 * body, and captureConnectClick refuses a press while it is. stopProxy goes through the same gate,
 * so that a running start turns stale before the listeners are touched. The controller may end
 * while a start is suspended, so startBody and ensureCoreConnectedForStart test a lifetime token
 * before they use it again.
 */
#include "controller/start_controller_ext.h"

#include "common/app_path.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "controller/app_controller.h"
#include "controller/controller_shared.h"
#include "controller/common_controller_ext.h"
#include "controller/connect_flow_port.h"
#include "controller/core_controller_ext.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "core/core_controller.h"
#include "manager/start/safe_start_transaction.h"
#include "manager/start/wait_for_listening.h"
#include "models/state/app_state.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

void safeStartLog(const QString &line) { log(u"[safe-start] "_s + line); }

ConnectFlowPort &flow(const AppController &c) { return c.connectFlow(); }

// A start's steps on the controller: its engine, profile, configuration
// cells and the global state's start bookkeeping.
class ControllerStartSteps final : public StartSteps {
public:
    ControllerStartSteps(AppController &c, std::function<bool()> isStale) : _c(c), _isStale(std::move(isStale)) {}

    void onStage(const StartStageEvent &e) override { safeStartLog(e.toString()); }
    bool isExiting() override { return _c.global().exiting; }
    bool isRunning() override { return _c.isStart(); }
    QCoro::Task<bool> ensureCoreConnected() override {
        QCoro::Task<bool> connecting = SafeStartControllerExt::ensureCoreConnectedForStart(_c);
        co_return co_await std::move(connecting);
    }
    bool isStale() override { return _isStale(); }
    QCoro::Task<bool> isProfileReady() override { co_return SafeStartControllerExt::isProfileFileReady(_c); }
    QCoro::Task<ProfileApplyResult> applyCurrentProfile() override {
        QCoro::Task<ProfileApplyResult> applying = SafeStartControllerExt::applyProfileCheckedSerial(_c);
        co_return co_await std::move(applying);
    }
    Mode currentMode() override { return _c.ref().config.patchClashConfigProvider.value().mode; }
    // The engine's yes or no is dropped: the step ends normally on either, and only an exception
    // shows as an error.
    QCoro::Task<> startListeners() override {
        QCoro::Task<bool> starting = _c.core().startListener();
        (void)co_await std::move(starting);
    }
    bool systemProxyEnabled() override { return _c.ref().config.networkSettingProvider.value().systemProxy; }
    QCoro::Task<bool> waitMixedPort() override {
        // Read once before the wait, so every probe goes to the same port even if the setting
        // changes meanwhile.
        const int port = int(_c.ref().config.patchClashConfigProvider.value().mixedPort);
        QCoro::Task<bool> waiting = waitForListening(
            _isStale, safeStartLog, [port] { return SafeStartControllerExt::probePortListening(port); });
        co_return co_await std::move(waiting);
    }
    QCoro::Task<> rollbackListeners() override {
        QCoro::Task<bool> stopping = _c.core().stopListener();
        (void)co_await std::move(stopping);
    }
    QCoro::Task<> handleStart() override {
        // The tasks capture the controller and not `this`: the steps object is a local of
        // startBody and is destroyed with it, while the tasks are handed on to the global state.
        AppController *c = &_c;
        QList<UpdateCycle::Task> tasks{[c] { return CommonControllerExt::updateRunTime(*c); },
                                       [c] { return CommonControllerExt::updateTraffic(*c); }};
        QCoro::Task<> recording = _c.global().handleStart(std::move(tasks));
        co_await std::move(recording);
    }

private:
    AppController &_c;
    std::function<bool()> _isStale;
};

// The end of a start body, however it ended: the cell down, and a press that
// began a flow answered (a failed engine step, or back to idle).
void endStartBody(AppController &c, std::optional<StartOutcome> outcome) {
    ConnectFlowPort &f = flow(c);
    // No outcome means the transaction threw. No step is marked as failed then, but the code below
    // still lowers the cell and clears the press.
    if (outcome && StartOutcomeX::isFailure(*outcome) && f.pendingClick()) {
        const int token = f.currentToken();
        f.setStep(token, ConnectStepId::core, ConnectStepStatus::fail);
        f.finish(token);
    }
    c.ref().app.startTransactionProvider.set(false);
    // Also reached after an outcome that is no failure. If the proxy is not running by then, the
    // flow returns to idle; if it runs, the flow keeps its phase and only the pending press is
    // cleared.
    if (f.pendingClick()) {
        f.setPendingClick(false);
        if (!c.isStart()) f.markIdle();
    }
}

QCoro::Task<StartOutcome> startBody(AppController &c, StartTrigger trigger, std::function<bool()> isStale) {
    // Taken before the first suspension, since it is what tells afterwards whether `c` may still
    // be used.
    const Lifetime::Token life = c.lifetime();
    c.ref().app.startTransactionProvider.set(true);
    std::optional<StartOutcome> outcome;
    // The exception is kept rather than passed on at once, so that endStartBody runs on both ways
    // out before the caller sees the error.
    std::exception_ptr failure;
    try {
        ControllerStartSteps steps(c, std::move(isStale));
        QCoro::Task<StartOutcome> running = runSafeStartTransaction(trigger, steps);
        outcome = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the controller ended there are no cells or flow left to tidy, and touching `c` would be
    // a use after its end.
    if (!life.ended()) endStartBody(c, outcome);
    if (failure) std::rethrow_exception(failure);
    // Holds a value here: either the transaction returned one or the line above has thrown.
    co_return *outcome;
}

}  // namespace

namespace SafeStartControllerExt {

QCoro::Task<StartOutcome> safeStart(AppController &c, StartTrigger trigger) {
    // Must come before the gate: once startBody has raised startTransactionProvider,
    // captureConnectClick would turn the press away. Other triggers leave the connect flow alone.
    if (trigger == StartTrigger::manual) CommonControllerExt::captureConnectClick(c);
    QCoro::Task<StartOutcome> guarded = guardedSafeStart(
        c.shared().startGate, [&c] { return c.global().exiting; },
        [&c, trigger](std::function<bool()> isStale) { return startBody(c, trigger, std::move(isStale)); }, trigger);
    co_return co_await std::move(guarded);
}

void invalidateStartEpoch(AppController &c, const QString &reason) { c.shared().startGate.invalidate(reason); }

// Shows the link as disconnected, shuts the engine down, connects, then initialises, in that
// order. Each wait is followed by a lifetime check that answers false. There is one pass and no
// retry.
QCoro::Task<bool> ensureCoreConnectedForStart(AppController &c) {
    if (c.core().isCompleted()) co_return true;
    const Lifetime::Token life = c.lifetime();
    safeStartLog(u"core not connected, restarting it"_s);
    c.ref().app.coreStatusProvider.set(CoreStatus::disconnected);
    QCoro::Task<> stopping = c.core().shutdown(true);
    co_await std::move(stopping);
    if (life.ended()) co_return false;
    QCoro::Task<> connecting = CoreControllerExt::_connectCore(c);
    co_await std::move(connecting);
    if (life.ended()) co_return false;
    QCoro::Task<> initialising = CoreControllerExt::_initCore(c);
    co_await std::move(initialising);
    if (life.ended()) co_return false;
    // Asked again instead of assumed: that connecting and initialising returned does not prove
    // that the link is attached.
    co_return c.core().isCompleted();
}

// The file is found by the profile's id, so id 7 looks for the path of "7". No current profile, a
// missing file and one of 0 bytes all give false, and so does an exception, which is logged at
// info level.
bool isProfileFileReady(AppController &c) {
    try {
        const std::optional<Profile> profile = c.currentProfile();
        if (!profile) return false;
        const QFileInfo file(AppPath::instance().getProfilePath(QString::number(profile->id)));
        return file.exists() && file.size() > 0;
    } catch (...) {
        logCaught(u"[safe-start] profile readiness check failed"_s, LogLevel::info);
        return false;
    }
}

QCoro::Task<bool> probePortListening(int port) {
    QCoro::Task<bool> probing = probeLoopbackPort(port);
    co_return co_await std::move(probing);
}

}  // namespace SafeStartControllerExt

namespace CommonControllerExt {

void captureConnectClick(AppController &c) {
    if (c.isStart() || c.ref().app.startTransactionProvider.value() || c.global().exiting) return;
    ConnectFlowPort &f = flow(c);
    // A press through updateStart arrives here twice, once from there and once from safeStart;
    // this check keeps a flow already under way from being begun again.
    if (f.phase() != ConnectFlowPhase::idle) return;
    f.setPendingClick(true);
    f.begin(c.ref().config.patchClashConfigProvider.value().tun.enable, true);
}

QCoro::Task<> updateStart(AppController &c) {
    // Read once, so that the capture and the direction of the switch rest on the same answer even
    // if the state changes in between.
    const bool started = c.isStart();
    if (!started) captureConnectClick(c);
    QCoro::Task<> switching = SetupControllerExt::updateStatus(c, !started);
    co_await std::move(switching);
}

}  // namespace CommonControllerExt

namespace SetupControllerExt {

QCoro::Task<> updateStatus(AppController &c, bool isStart) {
    log(u"updateStatus called: isStart="_s + (isStart ? u"true"_s : u"false"_s) + u", trigger=manual"_s);
    if (isStart) {
        // The outcome is not returned to the caller; a failed start shows through the connect
        // flow, which endStartBody updates.
        QCoro::Task<StartOutcome> starting = SafeStartControllerExt::safeStart(c, StartTrigger::manual);
        (void)co_await std::move(starting);
        co_return;
    }
    QCoro::Task<> stopping = stopProxy(c, u"stop requested (trigger=manual)"_s);
    co_await std::move(stopping);
}

QCoro::Task<> stopProxy(AppController &c, QString reason) {
    // First, before anything suspends: a start waiting at one of its steps must find itself stale
    // when it resumes, or it could go on while the listeners are being stopped.
    SafeStartControllerExt::invalidateStartEpoch(c, reason);
    flow(c).markIdle();
    QCoro::Task<> stopping = c.global().handleStop([&c]() -> QCoro::Task<> {
        QCoro::Task<bool> stoppingListener = c.core().stopListener();
        (void)co_await std::move(stoppingListener);
    });
    co_await std::move(stopping);
    c.core().resetTraffic();
    AppCells &app = c.ref().app;
    // The history is replaced by an empty ring of the same capacity, so one of 60 stays at 60; 30
    // serves only when there was no ring.
    const Ring<Traffic> ring = app.trafficsProvider.value();
    app.trafficsProvider.set(makeRing<Traffic>(ring ? ring->maxLength() : 30));
    app.totalTrafficProvider.set(Traffic{0, 0});
    app.runTimeProvider.set(std::nullopt);
    addCheckIp(c);
}

}  // namespace SetupControllerExt
