#include "application/screens/program_screens.h"

#include "common/clock.h"
#include "controller/app_controller.h"
#include "controller/boot_account.h"
#include "views/account/account_services.h"
#include "views/checkin/checkin_services.h"
#include "views/connection/connection_services.h"
#include "views/dashboard/frame/dashboard_services.h"
#include "views/diagnostics/diagnostics_services.h"
#include "views/home/home_services.h"
#include "views/logs/logs_services.h"
#include "views/profiles/profiles_services.h"
#include "views/proxies/proxies_services.h"
#include "views/rescue_import/rescue_services.h"
#include "views/resources/resources_services.h"
#include "views/settings/settings_services.h"
#include "views/store/program_store_subscription.h"
#include "views/store/store_services.h"

ProgramScreens::ProgramScreens(Deps deps)
    : _dashboard(std::make_unique<DashboardServices>(deps.dashboard)),
      _settings(std::make_unique<SettingsServices>(
          SettingsServices::Deps{.controller = deps.dashboard.controller,
                                 .database = deps.database,
                                 .preferences = deps.preferences,
                                 .picker = deps.picker,
                                 .loggedIn = [session = &deps.session] { return session->isLoggedIn(); },
                                 .suspendHotKeys = deps.suspendHotKeys,
                                 .checkUpdate = deps.checkUpdate,
                                 .forgetSecrets = deps.forgetSecrets})),
      _connections(ConnectionServices::forController(deps.dashboard.controller)),
      _logs(LogsServices::forController(deps.dashboard.controller, &deps.picker)),
      _resources(ResourcesServices::forController(deps.dashboard.controller)),
      _profiles(ProfilesServices::forController(deps.dashboard.controller, &deps.picker)),
      _proxies(std::make_unique<ProxiesServices>(deps.dashboard.controller, &deps.picker)),
      _account(deps.accountBackend
                   ? std::make_unique<AccountServices>(*deps.accountBackend, deps.dashboard.controller.ref())
                   : nullptr),
      _store(deps.storePanel ? std::make_unique<StoreServices>(
                                   *deps.storePanel, Clock::instance(),
                                   std::make_unique<ProgramStoreSubscription>(deps.dashboard.controller,
                                                                              *deps.storePanel, deps.dashboard.account))
                             : nullptr),
      _checkin(deps.checkinBackend ? CheckinServices::forController(deps.dashboard.controller, *deps.checkinBackend)
                                   : nullptr),
      _rescue(deps.rescueBackend ? std::make_unique<RescueServices>(*deps.rescueBackend) : nullptr),
      _diagnostics(deps.diagnosticsProbes ? std::make_unique<DiagnosticsServices>(*deps.diagnosticsProbes) : nullptr),
      _home(std::make_unique<HomeServices>(HomeServices::Screens{.dashboard = *_dashboard,
                                                                 .settings = *_settings,
                                                                 .connections = *_connections,
                                                                 .logs = *_logs,
                                                                 .resources = *_resources,
                                                                 .profiles = *_profiles,
                                                                 .proxies = *_proxies,
                                                                 .account = _account.get(),
                                                                 .store = _store.get(),
                                                                 .checkin = _checkin.get(),
                                                                 .updateDialogs = deps.updateDialogs,
                                                                 .rescue = _rescue.get(),
                                                                 .diagnostics = _diagnostics.get()})) {}

ProgramScreens::~ProgramScreens() = default;
