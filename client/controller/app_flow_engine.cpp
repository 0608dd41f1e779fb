/*
 * Answers the connect flow's questions about the engine from the controller's cells at the moment
 * of each call, so an answer taken before a suspension may be out of date after it. The test
 * address alone is read through a watch taken at construction and held as long as this object. The
 * delay test and the restart are forwarded and awaited, so their failures surface in the caller's
 * co_await.
 */
#include "controller/app_flow_engine.h"

#include "controller/app_controller.h"
#include "controller/core_controller_ext.h"
#include "core/core_controller.h"
#include "providers/state_container.h"
#include "state/global_state.h"

AppFlowEngine::AppFlowEngine(AppController &controller)
    : _c(controller), _testUrl(controller.ref().lookups.realTestUrlProvider.watch(std::nullopt)) {}

bool AppFlowEngine::isStarted() const { return _c.isStart(); }

CoreStatus AppFlowEngine::coreStatus() const { return _c.ref().app.coreStatusProvider.value(); }

bool AppFlowEngine::exiting() const { return _c.global().exiting; }

bool AppFlowEngine::tunEnabled() const { return _c.ref().config.patchClashConfigProvider.value().tun.enable; }

int AppFlowEngine::mixedPort() const { return int(_c.ref().config.patchClashConfigProvider.value().mixedPort); }

QString AppFlowEngine::testUrl() const { return _testUrl->value(); }

QCoro::Task<Delay> AppFlowEngine::getDelay(QString url, QString node) {
    QCoro::Task<Delay> measuring = _c.core().getDelay(std::move(url), std::move(node));
    co_return co_await std::move(measuring);
}

QCoro::Task<> AppFlowEngine::restartCore() {
    QCoro::Task<> restarting = CoreControllerExt::restartCore(_c);
    co_await std::move(restarting);
}
