/*
 * Builds the dashboard's models from the application's long-lived services and wires them
 * together. Requests to pick a node, which come from three different models, are gathered into one
 * signal, so the view needs a single connection. The node list work is shared: it outlives
 * individual page openings, and each opened page gets a fresh model on top of it. Construction
 * order matters, because that work calls back into the refresher.
 */
#include "views/dashboard/frame/dashboard_services.h"

#include "controller/app_controller.h"
#include "manager/scheduler/smart_select.h"
#include "views/dashboard/power/connect_flow_sheet_model.h"
#include "views/dashboard/selector/connection_trouble_model.h"
#include "views/dashboard/frame/dashboard_frame_model.h"
#include "views/dashboard/hints/dashboard_hints.h"
#include "views/dashboard/selector/node_delay_tester.h"
#include "views/dashboard/nodes/node_selection_page_model.h"
#include "views/dashboard/nodes/node_selection_work.h"
#include "views/dashboard/selector/node_selector_model.h"
#include "views/dashboard/power/power_button_controller.h"
#include "views/dashboard/hints/secondary_controls_model.h"
#include "views/dashboard/selector/subscription_refresher.h"
#include "views/dashboard/hints/traffic_bar_model.h"

#include <QJSEngine>

// The models are owned through unique pointers; the check-in services are only borrowed and may be
// null. The trouble model's callback captures this and does no more than emit a signal.
DashboardServices::DashboardServices(Deps deps, CheckinServices *checkin, QObject *parent)
    : QObject(parent),
      _frame(std::make_unique<DashboardFrameModel>(deps.controller.ref(), DashboardFrameModel::deploymentLinks())),
      _power(PowerButtonController::forController(deps.controller)),
      _flowSheet(ConnectFlowSheetModel::forFlow(deps.flow)),
      _selector(NodeSelectorModel::forController(deps.controller)),
      _refresher(SubscriptionRefresher::forController(deps.controller, deps.request, deps.account)),
      _trouble(ConnectionTroubleModel::forGateway([this] { Q_EMIT diagnosticsRequested(); })),
      _delayTester(NodeDelayTester::forController(deps.controller)),
      _hints(DashboardHints::forServices(deps.controller, deps.system, deps.flowScreen)),
      _controls(SecondaryControlsModel::forServices(deps.controller, deps.system)),
      _traffic(std::make_unique<TrafficBarModel>(deps.controller.ref())), _checkin(checkin) {
    // The callback below keeps this raw pointer. That holds because the refresher is declared
    // before the node work and members are destroyed in reverse order, so the node work goes
    // first.
    SubscriptionRefresher *refresher = _refresher.get();
    _nodeWork = NodeSelectionWork::forController(deps.controller, deps.smartSelect,
                                                 [refresher] { return refresher->refresh(); });
    // Probe records changed: every node list ranks again.
    deps.smartSelect.setOnChanged([work = _nodeWork.get()](qint64) { work->rankingInputsChanged(); });
    // The selector card, the hints and the connection details all end in the same signal, so a new
    // source of this request only needs to be connected here.
    connect(_selector.get(), &NodeSelectorModel::nodePageRequested, this, &DashboardServices::nodeSelectionRequested);
    connect(_hints.get(), &DashboardHints::nodeSelectionRequested, this, &DashboardServices::nodeSelectionRequested);
    connect(_flowSheet.get(), &ConnectFlowSheetModel::selectNodeRequested, this,
            &DashboardServices::nodeSelectionRequested);
}

// Defined here, where the model types are complete; the header only forward-declares them, and a
// unique_ptr cannot delete an incomplete type.
DashboardServices::~DashboardServices() = default;

NodeSelectionPageModel *DashboardServices::createNodePage() {
    // release() gives up C++ ownership, so from here on nothing in this class deletes the page.
    // The page model refers to the shared node work, which therefore has to outlive it.
    auto *page = std::make_unique<NodeSelectionPageModel>(*_nodeWork).release();
    // The page destroys it when it closes; the engine may collect it too.
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}
