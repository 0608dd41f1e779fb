/*
 * Gives the connect flow its view of groups and selection, and carries out the moves it decides
 * on. The reading half takes current values from the controller's cells; the switching half hands
 * each move to the proxy operations and returns their verdict unchanged. Both hold the controller
 * by reference, so it must outlive them.
 */
#include "controller/app_flow_nodes.h"

#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "core/core_controller.h"
#include "models/profile/profile.h"
#include "providers/state_container.h"

// A group list that is not there yet reads as an empty one, so the flow cannot tell the two apart.
QList<Group> AppFlowNodes::groups() const {
    const auto groups = _c.ref().app.groupsProvider.value();
    return groups ? *groups : QList<Group>{};
}

QMap<QString, QString> AppFlowNodes::selectedMap() const { return _c.selectedMap(); }

// Three cases give an empty string: no current profile, a group the profile has no entry for, and
// an entry without a value.
QString AppFlowNodes::profileSelection(const QString &group) const {
    const auto profile = _c.currentProfile();
    if (!profile) return {};
    return profile->selectedMap.value(group).value_or(QString());
}

QString AppFlowNodes::lockedNode() const { return _c.ref().config.appSettingProvider.value().lockedNode; }

bool AppFlowNodes::smartSwitchNode() const { return _c.ref().config.appSettingProvider.value().smartSwitchNode; }

bool AppFlowNodes::isHardExcluded(const QString &node) const { return _c.isHardExcluded(node); }

// The isCurrent test travels with the request, so the proxy operation can ask it after this call
// has suspended.
QCoro::Task<bool> AppFlowNodeSwitch::changeProxyCoreOnly(QString group, QString node, std::function<bool()> isCurrent) {
    QCoro::Task<bool> changing =
        ProxiesControllerExt::changeProxyCoreOnly(_c, std::move(group), std::move(node), std::move(isCurrent));
    co_return co_await std::move(changing);
}

QCoro::Task<bool> AppFlowNodeSwitch::changeProxyUnified(QString group, QString node, std::function<bool()> isCurrent,
                                                        bool keepConnections) {
    QCoro::Task<bool> changing = ProxiesControllerExt::changeProxyUnified(_c, std::move(group), std::move(node),
                                                                          std::move(isCurrent), keepConnections);
    co_return co_await std::move(changing);
}

// The user's closeConnections setting picks one of two engine calls; exactly one is made, and
// neither result is looked at here.
void AppFlowNodeSwitch::releaseConnections() {
    if (_c.ref().config.appSettingProvider.value().closeConnections) _c.core().closeConnections();
    else _c.core().resetConnections();
}

void AppFlowNodeSwitch::updateGroupsDebounce() { ProxiesControllerExt::updateGroupsDebounce(_c); }

void AppFlowNodeSwitch::clearAutoGroupPin() { ProxiesControllerExt::clearAutoGroupPin(_c); }

void AppFlowNodeSwitch::persistSelection(QString group, QString node) {
    ProxiesControllerExt::updateCurrentSelectedMap(_c, group, node);
}
