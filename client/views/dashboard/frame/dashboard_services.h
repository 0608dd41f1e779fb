#pragma once

// The dashboard's models, made once with the application: they outlive the
// page that shows them, so a press, a refresh or a test of all nodes that the
// page started runs on after the user left it. The dashboard hands each of
// its parts its model.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppController;
class AppFlowScreen;
class BootAccess;
class CheckinServices;
class ConnectFlow;
class ConnectFlowSheetModel;
class ConnectionTroubleModel;
class DashboardFrameModel;
class DashboardHints;
class NodeDelayTester;
class NodeSelectionPageModel;
class NodeSelectionWork;
class NodeSelectorModel;
class PowerButtonController;
class Request;
class SecondaryControlsModel;
class SmartSelectEngine;
class SubscriptionRefresher;
class SystemOperations;
class TrafficBarModel;

class DashboardServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_MOC_INCLUDE("views/checkin/checkin_services.h")
    Q_MOC_INCLUDE("views/dashboard/power/connect_flow_sheet_model.h")
    Q_MOC_INCLUDE("views/dashboard/selector/connection_trouble_model.h")
    Q_MOC_INCLUDE("views/dashboard/frame/dashboard_frame_model.h")
    Q_MOC_INCLUDE("views/dashboard/hints/dashboard_hints.h")
    Q_MOC_INCLUDE("views/dashboard/selector/node_delay_tester.h")
    Q_MOC_INCLUDE("views/dashboard/nodes/node_selection_page_model.h")
    Q_MOC_INCLUDE("views/dashboard/selector/node_selector_model.h")
    Q_MOC_INCLUDE("views/dashboard/power/power_button_controller.h")
    Q_MOC_INCLUDE("views/dashboard/hints/secondary_controls_model.h")
    Q_MOC_INCLUDE("views/dashboard/selector/subscription_refresher.h")
    Q_MOC_INCLUDE("views/dashboard/hints/traffic_bar_model.h")
    Q_PROPERTY(DashboardFrameModel *frame READ frame CONSTANT)
    Q_PROPERTY(PowerButtonController *power READ power CONSTANT)
    Q_PROPERTY(ConnectFlowSheetModel *flowSheet READ flowSheet CONSTANT)
    Q_PROPERTY(NodeSelectorModel *selector READ selector CONSTANT)
    Q_PROPERTY(SubscriptionRefresher *refresher READ refresher CONSTANT)
    Q_PROPERTY(ConnectionTroubleModel *trouble READ trouble CONSTANT)
    Q_PROPERTY(NodeDelayTester *delayTester READ delayTester CONSTANT)
    Q_PROPERTY(DashboardHints *hints READ hints CONSTANT)
    Q_PROPERTY(SecondaryControlsModel *controls READ controls CONSTANT)
    Q_PROPERTY(TrafficBarModel *traffic READ traffic CONSTANT)
    // The check-in card's; none: the dashboard shows no card.
    Q_PROPERTY(CheckinServices *checkin READ checkin CONSTANT)

public:
    struct Deps {
        AppController &controller;
        SystemOperations &system;
        AppFlowScreen &flowScreen;
        ConnectFlow &flow;
        SmartSelectEngine &smartSelect;
        // Where the subscription's address comes from.
        BootAccess &account;
        // The subscription's download.
        Request &request;
    };
    explicit DashboardServices(Deps deps, CheckinServices *checkin = nullptr, QObject *parent = nullptr);
    ~DashboardServices() override;

    [[nodiscard]] DashboardFrameModel *frame() const { return _frame.get(); }
    [[nodiscard]] PowerButtonController *power() const { return _power.get(); }
    [[nodiscard]] ConnectFlowSheetModel *flowSheet() const { return _flowSheet.get(); }
    [[nodiscard]] NodeSelectorModel *selector() const { return _selector.get(); }
    [[nodiscard]] SubscriptionRefresher *refresher() const { return _refresher.get(); }
    [[nodiscard]] ConnectionTroubleModel *trouble() const { return _trouble.get(); }
    [[nodiscard]] NodeDelayTester *delayTester() const { return _delayTester.get(); }
    [[nodiscard]] DashboardHints *hints() const { return _hints.get(); }
    [[nodiscard]] SecondaryControlsModel *controls() const { return _controls.get(); }
    [[nodiscard]] TrafficBarModel *traffic() const { return _traffic.get(); }
    [[nodiscard]] CheckinServices *checkin() const { return _checkin; }
    [[nodiscard]] NodeSelectionWork &nodeWork() const { return *_nodeWork; }

    // The model of one opening of the node selection page; the page owns it
    // and destroys it when it closes.
    Q_INVOKABLE NodeSelectionPageModel *createNodePage();

Q_SIGNALS:
    // The node selection page is asked for (the selector card, the data-stuck
    // banner, the connection details' "Select node").
    void nodeSelectionRequested();
    // The connection-trouble dialog's diagnostics button.
    void diagnosticsRequested();

private:
    std::unique_ptr<DashboardFrameModel> _frame;
    std::unique_ptr<PowerButtonController> _power;
    std::unique_ptr<ConnectFlowSheetModel> _flowSheet;
    std::unique_ptr<NodeSelectorModel> _selector;
    std::unique_ptr<SubscriptionRefresher> _refresher;
    std::unique_ptr<ConnectionTroubleModel> _trouble;
    std::unique_ptr<NodeDelayTester> _delayTester;
    std::unique_ptr<NodeSelectionWork> _nodeWork;
    std::unique_ptr<DashboardHints> _hints;
    std::unique_ptr<SecondaryControlsModel> _controls;
    std::unique_ptr<TrafficBarModel> _traffic;
    CheckinServices *_checkin;
};
