/*
 * Builds the home screen's models from one set of dependencies and joins them where one needs
 * another. The long-lived models are held by this object and handed out as plain pointers. The
 * constructor body then makes the shared node work, which needs the refresher, and funnels three
 * requests for the node page into one signal. The two page models differ: each call makes a new
 * one and gives it to the QML engine.
 */
#include "views/dashboard/home_services.h"

#include "controller/app_controller.h"
#include "common/clock.h"
#include "controller/boot_account.h"
#include "manager/scheduler/smart_select.h"
#include "views/account/account_services.h"
#include "views/checkin/checkin_services.h"
#include "views/update/update_dialogs.h"
#include "views/diagnostics/diagnostics_services.h"
#include "views/rescue_import/rescue_services.h"
#include "views/connection/connection_services.h"
#include "views/logs/logs_services.h"
#include "views/resources/resources_services.h"
#include "views/profiles/profiles_services.h"
#include "views/dashboard/connect_flow_sheet_model.h"
#include "views/dashboard/connection_trouble_model.h"
#include "views/dashboard/dashboard_frame_model.h"
#include "views/dashboard/dashboard_hints.h"
#include "views/dashboard/node_delay_tester.h"
#include "views/dashboard/node_selection_page_model.h"
#include "views/dashboard/node_selection_work.h"
#include "views/dashboard/node_selector_model.h"
#include "views/dashboard/power_button_controller.h"
#include "views/dashboard/secondary_controls_model.h"
#include "views/dashboard/subscription_refresher.h"
#include "views/dashboard/traffic_bar_model.h"
#include "views/settings/settings_services.h"
#include "views/proxies/proxies_page.h"
#include "views/store/program_store_subscription.h"
#include "views/store/store_services.h"

#include <QJSEngine>

// Members are initialised in the header's order, whatever the order written here, so the
// initialisers take what they need from deps and not from other members. deps itself ends with the
// constructor, which is why the loggedIn callback captures the session's address and not deps. An
// optional backend that is null leaves its model null, and the matching property then reads as
// null in QML. The update dialogs are only pointed to, not owned.
HomeServices::HomeServices(Deps deps, QObject *parent)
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
      _traffic(std::make_unique<TrafficBarModel>(deps.controller.ref())),
      _settings(std::make_unique<SettingsServices>(
          SettingsServices::Deps{.container = deps.controller.ref(),
                                 .loggedIn = [session = &deps.session] { return session->isLoggedIn(); },
                                 .suspendHotKeys = deps.suspendHotKeys,
                                 .checkUpdate = deps.checkUpdate,
                                 .controller = &deps.controller,
                                 .database = deps.database,
                                 .preferences = deps.preferences,
                                 .picker = deps.picker})),
      _connections(ConnectionServices::forController(deps.controller)),
      _logs(LogsServices::forController(deps.controller, deps.picker)),
      _resources(ResourcesServices::forController(deps.controller)),
      _account(deps.accountBackend ? std::make_unique<AccountServices>(*deps.accountBackend, deps.controller.ref())
                                   : nullptr),
      _controller(deps.controller), _picker(deps.picker),
      _profiles(ProfilesServices::forController(deps.controller, deps.picker)),
      _store(deps.storePanel ? std::make_unique<StoreServices>(*deps.storePanel, Clock::instance(),
                                                               std::make_unique<ProgramStoreSubscription>(
                                                                   deps.controller, *deps.storePanel, deps.account))
                             : nullptr),
      _checkin(deps.checkinBackend ? CheckinServices::forController(deps.controller, *deps.checkinBackend) : nullptr),
      _updateDialogs(deps.updateDialogs),
      _rescue(deps.rescueBackend ? std::make_unique<RescueServices>(*deps.rescueBackend) : nullptr),
      _diagnostics(deps.diagnosticsProbes ? std::make_unique<DiagnosticsServices>(*deps.diagnosticsProbes) : nullptr) {
    // The callback keeps this plain pointer. That holds because _nodeWork is declared after
    // _refresher and is therefore destroyed before it.
    SubscriptionRefresher *refresher = _refresher.get();
    _nodeWork = NodeSelectionWork::forController(deps.controller, deps.smartSelect,
                                                 [refresher] { return refresher->refresh(); });
    // Probe records changed: every node list ranks again.
    deps.smartSelect.setOnChanged([work = _nodeWork.get()](qint64) { work->rankingInputsChanged(); });
    // Signals are connected straight to a signal, so the home page has one request to listen for,
    // whichever part raised it.
    connect(_selector.get(), &NodeSelectorModel::nodePageRequested, this, &HomeServices::nodeSelectionRequested);
    connect(_hints.get(), &DashboardHints::nodeSelectionRequested, this, &HomeServices::nodeSelectionRequested);
    connect(_flowSheet.get(), &ConnectFlowSheetModel::selectNodeRequested, this, &HomeServices::nodeSelectionRequested);
}

// Defined here because the header only declares the model types, and the unique_ptr members need
// the complete types to delete them.
HomeServices::~HomeServices() = default;

NodeSelectionPageModel *HomeServices::createNodePage() {
    // Each page model is new but works over the one _nodeWork, which stays when the page goes. It
    // gets no parent, because the engine does not collect an object that has one; after release()
    // nothing in C++ owns it.
    auto *page = std::make_unique<NodeSelectionPageModel>(*_nodeWork).release();
    // The page destroys it when it closes; the engine may collect it too.
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}

ProxiesPage *HomeServices::createProxiesPage() {
    // The controller and the picker are kept as members for this call, which comes long after the
    // constructor's deps are gone. The picker may be null.
    auto *page = std::make_unique<ProxiesPage>(_controller, _picker).release();
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}
