#pragma once

// The connect flow's nodes over the controller: the engine's groups, the
// selection and the user's settings about it (AppFlowNodes), and moving the
// selection through the controller's proxy operations (AppFlowNodeSwitch).

#include "manager/connect_flow/flow_roles.h"

class AppController;

class AppFlowNodes final : public FlowNodes {
public:
    explicit AppFlowNodes(AppController &controller) : _c(controller) {}

    [[nodiscard]] QList<Group> groups() const override;
    [[nodiscard]] QMap<QString, QString> selectedMap() const override;
    [[nodiscard]] QString profileSelection(const QString &group) const override;
    [[nodiscard]] QString lockedNode() const override;
    [[nodiscard]] bool smartSwitchNode() const override;
    [[nodiscard]] bool isHardExcluded(const QString &node) const override;

private:
    AppController &_c;
};

class AppFlowNodeSwitch final : public FlowNodeSwitch {
public:
    explicit AppFlowNodeSwitch(AppController &controller) : _c(controller) {}

    QCoro::Task<bool> changeProxyCoreOnly(QString group, QString node, std::function<bool()> isCurrent) override;
    QCoro::Task<bool> changeProxyUnified(QString group, QString node, std::function<bool()> isCurrent,
                                         bool keepConnections) override;
    void releaseConnections() override;
    void updateGroupsDebounce() override;
    void clearAutoGroupPin() override;
    void persistSelection(QString group, QString node) override;

private:
    AppController &_c;
};
