#include "controller/start_controller_ext.h"

#include "common/app_path.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "controller/app_controller.h"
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

ConnectFlowPort *flow(const AppController &c) { return c.deps().connectFlow; }

SafeStartTransaction transactionSteps(AppController &c, StartTrigger trigger, std::function<bool()> isStale) {
    SafeStartTransaction t;
    t.trigger = trigger;
    t.onStage = [](const StartStageEvent &e) { safeStartLog(e.toString()); };
    t.isExiting = [&c] { return c.global().exiting; };
    t.isRunning = [&c] { return c.isStart(); };
    t.ensureCoreConnected = [&c] { return SafeStartControllerExt::ensureCoreConnectedForStart(c); };
    t.isStale = isStale;
    t.isProfileReady = [&c]() -> QCoro::Task<bool> { co_return SafeStartControllerExt::isProfileFileReady(c); };
    t.applyCurrentProfile = [&c] { return SafeStartControllerExt::applyProfileCheckedSerial(c); };
    t.currentMode = [&c] { return c.ref().config.patchClashConfigProvider.value().mode; };
    t.startListeners = [&c]() -> QCoro::Task<> {
        QCoro::Task<bool> starting = c.core().startListener();
        (void)co_await std::move(starting);
    };
    t.rollbackListeners = [&c]() -> QCoro::Task<> {
        QCoro::Task<bool> stopping = c.core().stopListener();
        (void)co_await std::move(stopping);
    };
    t.systemProxyEnabled = [&c] { return c.ref().config.networkSettingProvider.value().systemProxy; };
    t.waitMixedPort = [&c, isStale]() -> QCoro::Task<bool> {
        const int port = int(c.ref().config.patchClashConfigProvider.value().mixedPort);
        QCoro::Task<bool> waiting = waitForListening(
            isStale, safeStartLog, [port] { return SafeStartControllerExt::probePortListening(port); });
        co_return co_await std::move(waiting);
    };
    t.handleStart = [&c]() -> QCoro::Task<> {
        QList<UpdateCycle::Task> tasks{[&c] { return CommonControllerExt::updateRunTime(c); },
                                       [&c] { return CommonControllerExt::updateTraffic(c); }};
        QCoro::Task<> recording = c.global().handleStart(std::move(tasks));
        co_await std::move(recording);
    };
    return t;
}

// The end of a start body, however it ended: the cell down, and a press that
// began a flow answered (a failed engine step, or back to idle).
void endStartBody(AppController &c, std::optional<StartOutcome> outcome) {
    ConnectFlowPort *f = flow(c);
    if (outcome && StartOutcomeX::isFailure(*outcome) && f && f->pendingClick()) {
        const int token = f->currentToken();
        f->setStep(token, ConnectStepId::core, ConnectStepStatus::fail);
        f->finish(token);
    }
    c.ref().app.startTransactionProvider.set(false);
    if (f && f->pendingClick()) {
        f->setPendingClick(false);
        if (!c.isStart()) f->markIdle();
    }
}

QCoro::Task<StartOutcome> startBody(AppController &c, StartTrigger trigger, std::function<bool()> isStale) {
    c.ref().app.startTransactionProvider.set(true);
    std::optional<StartOutcome> outcome;
    std::exception_ptr failure;
    try {
        QCoro::Task<StartOutcome> running = runSafeStartTransaction(transactionSteps(c, trigger, std::move(isStale)));
        outcome = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    endStartBody(c, outcome);
    if (failure) std::rethrow_exception(failure);
    co_return *outcome;
}

}  // namespace

namespace SafeStartControllerExt {

QCoro::Task<StartOutcome> safeStart(AppController &c, StartTrigger trigger) {
    if (trigger == StartTrigger::manual) CommonControllerExt::captureConnectClick(c);
    QCoro::Task<StartOutcome> guarded = guardedSafeStart(
        c.startGate, [&c] { return c.global().exiting; },
        [&c, trigger](std::function<bool()> isStale) { return startBody(c, trigger, std::move(isStale)); }, trigger);
    co_return co_await std::move(guarded);
}

void invalidateStartEpoch(AppController &c, const QString &reason) { c.startGate.invalidate(reason); }

QCoro::Task<bool> ensureCoreConnectedForStart(AppController &c) {
    if (c.core().isCompleted()) co_return true;
    safeStartLog(u"core not connected, restarting it"_s);
    c.ref().app.coreStatusProvider.set(CoreStatus::disconnected);
    QCoro::Task<> stopping = c.core().shutdown(true);
    co_await std::move(stopping);
    QCoro::Task<> connecting = CoreControllerExt::_connectCore(c);
    co_await std::move(connecting);
    QCoro::Task<> initialising = CoreControllerExt::_initCore(c);
    co_await std::move(initialising);
    co_return c.core().isCompleted();
}

bool isProfileFileReady(AppController &c) {
    try {
        const std::optional<Profile> profile = c.currentProfile();
        if (!profile) return false;
        const QFileInfo file(AppPath::instance().getProfilePath(QString::number(profile->id)));
        return file.exists() && file.size() > 0;
    } catch (...) {
        safeStartLog(u"profile readiness check failed: "_s + exceptionMessage(std::current_exception()));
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
    ConnectFlowPort *f = flow(c);
    if (!f || f->phase() != ConnectFlowPhase::idle) return;
    f->setPendingClick(true);
    f->begin(c.ref().config.patchClashConfigProvider.value().tun.enable, true);
}

QCoro::Task<> updateStart(AppController &c) {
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
        QCoro::Task<StartOutcome> starting = SafeStartControllerExt::safeStart(c, StartTrigger::manual);
        (void)co_await std::move(starting);
        co_return;
    }
    SafeStartControllerExt::invalidateStartEpoch(c, u"stop requested (trigger=manual)"_s);
    if (ConnectFlowPort *f = flow(c)) f->markIdle();
    QCoro::Task<> stopping = c.global().handleStop([&c]() -> QCoro::Task<> {
        QCoro::Task<bool> stoppingListener = c.core().stopListener();
        (void)co_await std::move(stoppingListener);
    });
    co_await std::move(stopping);
    c.core().resetTraffic();
    AppCells &app = c.ref().app;
    const Ring<Traffic> ring = app.trafficsProvider.value();
    app.trafficsProvider.set(makeRing<Traffic>(ring ? ring->maxLength() : 30));
    app.totalTrafficProvider.set(Traffic{0, 0});
    app.runTimeProvider.set(std::nullopt);
    addCheckIp(c);
}

}  // namespace SetupControllerExt
