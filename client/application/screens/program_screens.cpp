/*
 * Makes the service objects behind the program's screens out of one bundle of dependencies, then
 * finds them again by page name. The constructor does all the making, and the set of services
 * stays fixed until destruction. A screen whose backend pointer is null is left as a null member,
 * and the page lookup passes that null on to its caller. The settings and home services receive
 * the lookup as a callback, which lets them reach other screens' objects without knowing their
 * types.
 */
#include "application/screens/program_screens.h"

#include "common/clock.h"
#include "controller/app_controller.h"
#include "controller/boot_account.h"
#include "views/about/about_services.h"
#include "views/account/account_services.h"
#include "views/application_setting/application_setting_model.h"
#include "views/backup_and_restore/backup_restore_model.h"
#include "views/checkin/checkin_services.h"
#include "views/connection/connection_services.h"
#include "views/dashboard/frame/dashboard_services.h"
#include "views/developer/developer_model.h"
#include "views/diagnostics/diagnostics_services.h"
#include "views/home/home_services.h"
#include "views/hotkey/hotkey_model.h"
#include "views/logs/logs_services.h"
#include "views/profiles/profiles_services.h"
#include "views/proxies/proxies_services.h"
#include "views/rescue_import/rescue_services.h"
#include "views/resources/resources_services.h"
#include "views/settings/settings_services.h"
#include "views/share/share_model.h"
#include "views/store/program_store_subscription.h"
#include "views/store/store_services.h"
#include "views/theme/theme_model.h"

#include <QHash>

using namespace Qt::StringLiterals;

// Members are built in the header's declaration order, not this list's. The check-in comes before
// the dashboard, and the diagnostics before the about and home services, because their raw
// pointers are handed on here. Nothing is moved out of deps, since later members read it again.
// The page callbacks capture this, so the object must stay in place, and the settings services
// must not call theirs during construction, when later members do not exist yet. The login
// callback holds the session's own address, so it does not depend on the deps parameter.
ProgramScreens::ProgramScreens(Deps deps)
    : _checkin(deps.checkinBackend ? CheckinServices::forController(deps.dashboard.controller, *deps.checkinBackend)
                                   : nullptr),
      _dashboard(std::make_unique<DashboardServices>(deps.dashboard, _checkin.get())),
      _settings(std::make_unique<SettingsServices>(
          SettingsServices::Deps{.controller = deps.dashboard.controller,
                                 .database = deps.database,
                                 .preferences = deps.preferences,
                                 .picker = deps.picker,
                                 .loggedIn = [session = &deps.session] { return session->isLoggedIn(); },
                                 .suspendHotKeys = deps.suspendHotKeys,
                                 .forgetSecrets = deps.forgetSecrets,
                                 .pages = [this](const QString &page) { return pageServices(page); }})),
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
      _rescue(deps.rescueBackend ? std::make_unique<RescueServices>(*deps.rescueBackend) : nullptr),
      _diagnostics(deps.diagnosticsProbes ? std::make_unique<DiagnosticsServices>(*deps.diagnosticsProbes) : nullptr),
      _about(std::make_unique<AboutServices>(AboutServices::Parts{.container = deps.dashboard.controller.ref(),
                                                                  .diagnostics = _diagnostics.get(),
                                                                  .checkUpdate = deps.checkUpdate})),
      _home(std::make_unique<HomeServices>(
          HomeServices::Parts{.dashboard = *_dashboard,
                              .pages = [this](const QString &page) { return pageServices(page); },
                              .updateDialogs = deps.updateDialogs,
                              .diagnostics = _diagnostics.get()})) {}

// Defaulted here because the header only forward-declares most services, and unique_ptr needs the
// complete type to delete one. Destruction runs in reverse declaration order, so the home services
// go before the objects they were given.
ProgramScreens::~ProgramScreens() = default;

// The caller borrows the result and must not delete it or keep it past this object's life. Several
// names may share one object: "connections" and "requests" give the same services, as do "account"
// and "devices".
QObject *ProgramScreens::pageServices(const QString &page) const {
    using Pick = QObject *(*)(const ProgramScreens &);
    // Built on the first call and shared by every ProgramScreens, so the entries are captureless
    // functions that take the instance as an argument; capturing this would tie the table to the
    // first instance. The explicit QObject * return type lets the differing service types fit the
    // one Pick signature.
    static const QHash<QString, Pick> pages = {
        // The navigation's pages.
        {u"dashboard"_s, [](const ProgramScreens &s) -> QObject * { return s._dashboard.get(); }},
        {u"account"_s, [](const ProgramScreens &s) -> QObject * { return s._account.get(); }},
        {u"store"_s, [](const ProgramScreens &s) -> QObject * { return s._store.get(); }},
        {u"connections"_s, [](const ProgramScreens &s) -> QObject * { return s._connections.get(); }},
        {u"requests"_s, [](const ProgramScreens &s) -> QObject * { return s._connections.get(); }},
        {u"share"_s, [](const ProgramScreens &s) -> QObject * { return s._settings->share(); }},
        {u"settings"_s, [](const ProgramScreens &s) -> QObject * { return s._settings.get(); }},
        {u"tools"_s, [](const ProgramScreens &s) -> QObject * { return s._settings.get(); }},
        {u"proxies"_s, [](const ProgramScreens &s) -> QObject * { return s._proxies.get(); }},
        {u"profiles"_s, [](const ProgramScreens &s) -> QObject * { return s._profiles.get(); }},
        {u"logs"_s, [](const ProgramScreens &s) -> QObject * { return s._logs.get(); }},
        {u"resources"_s, [](const ProgramScreens &s) -> QObject * { return s._resources.get(); }},
        // The settings lists' rows.
        {u"theme"_s, [](const ProgramScreens &s) -> QObject * { return s._settings->theme(); }},
        {u"backupAndRestore"_s, [](const ProgramScreens &s) -> QObject * { return s._settings->backup(); }},
        {u"hotkeys"_s, [](const ProgramScreens &s) -> QObject * { return s._settings->hotkeys(); }},
        {u"application"_s, [](const ProgramScreens &s) -> QObject * { return s._settings->application(); }},
        {u"developer"_s, [](const ProgramScreens &s) -> QObject * { return s._settings->developer(); }},
        {u"about"_s, [](const ProgramScreens &s) -> QObject * { return s._about.get(); }},
        {u"devices"_s, [](const ProgramScreens &s) -> QObject * { return s._account.get(); }},
        {u"rescue"_s, [](const ProgramScreens &s) -> QObject * { return s._rescue.get(); }},
        {u"runtimeLog"_s, [](const ProgramScreens &s) -> QObject * { return s._logs.get(); }},
    };
    const auto pick = pages.constFind(page);
    // Null has two causes: a name that is not in the table, such as "diagnostics", and a listed
    // page whose services were not made, such as "rescue" without a rescue backend.
    return pick == pages.cend() ? nullptr : (*pick)(*this);
}
