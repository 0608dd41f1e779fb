/*
 * Shows the connect flow's outcome: the switch notice lives in this object's own cell, while the
 * data-stuck hint lives in the global state, where setter and getter share it.
 */
#include "controller/app_flow_screen.h"

#include "controller/app_controller.h"
#include "controller/common_controller_ext.h"
#include "state/global_state.h"

void AppFlowScreen::openProxiesPage() { CommonControllerExt::toPage(_c, PageLabel::proxies); }

void AppFlowScreen::showNotifier(QString message) { _c.global().showNotifier(message); }

void AppFlowScreen::setSwitchNotice(std::optional<ConnectSwitchInfo> info) { switchNotice.set(std::move(info)); }

void AppFlowScreen::setDataStuck(bool stuck) { _c.global().dataStuckHint.set(stuck); }

bool AppFlowScreen::dataStuck() const { return _c.global().dataStuckHint.value(); }
