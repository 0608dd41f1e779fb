/*
 * Builds and owns the models behind the settings screens, handing each the state container,
 * storage, file picker or callbacks it works with. The share model gets no container, just a site
 * address, the picker and a notifier. A page name is turned into an object by the supplied lookup
 * function, not by a search through these models.
 */
#include "views/settings/settings_services.h"

#include "controller/app_controller.h"
#include "state/global_state.h"
#include "views/application_setting/application_setting_model.h"
#include "views/backup_and_restore/backup_restore_model.h"
#include "views/dashboard/frame/dashboard_frame_model.h"
#include "views/developer/developer_actions.h"
#include "views/developer/developer_model.h"
#include "views/hotkey/hotkey_model.h"
#include "views/network_setting/network_setting_model.h"
#include "views/settings/settings_list_model.h"
#include "views/share/share_model.h"
#include "views/theme/theme_model.h"

#include <QJSEngine>

// Members are initialised in the order the header declares them, so _developerActions exists
// before _developer takes a reference to it, and it is destroyed after _developer. Each callable
// in deps is moved out once, to its single user. The notifier captures the address of the global
// state and not deps, which is gone soon after construction; the controller must therefore outlive
// this object.
SettingsServices::SettingsServices(Deps deps, QObject *parent)
    : QObject(parent), _list(std::make_unique<SettingsListModel>(deps.controller.ref(), std::move(deps.loggedIn))),
      _application(std::make_unique<ApplicationSettingModel>(deps.controller.ref())),
      _theme(std::make_unique<ThemeModel>(deps.controller.ref())),
      _network(std::make_unique<NetworkSettingModel>(deps.controller.ref())),
      _hotkeys(std::make_unique<HotKeyModel>(deps.controller.ref(), std::move(deps.suspendHotKeys))),
      _backup(std::make_unique<BackupRestoreModel>(BackupRestoreModel::Deps{.controller = deps.controller,
                                                                            .database = deps.database,
                                                                            .preferences = deps.preferences,
                                                                            .picker = deps.picker,
                                                                            .timings = {}})),
      _developerActions(std::make_unique<ControllerDeveloperActions>(deps.controller, deps.database, deps.preferences,
                                                                     std::move(deps.forgetSecrets))),
      _developer(std::make_unique<DeveloperModel>(deps.controller.ref(), *_developerActions)),
      _share(std::make_unique<ShareModel>(ShareModel::Deps{
          .site = DashboardFrameModel::deploymentLinks().site,
          .picker = deps.picker,
          .notify = [global = &deps.controller.global()](const QString &text) { global->showNotifier(text); }})),
      _pages(std::move(deps.pages)) {}

QObject *SettingsServices::pageServices(const QString &page) const {
    // Without a lookup function the answer is null, as for a page that has no object.
    QObject *own = _pages ? _pages(page) : nullptr;
    // The application owns it, not the script engine's collector.
    if (own) QJSEngine::setObjectOwnership(own, QJSEngine::CppOwnership);
    return own;
}

SettingsServices::~SettingsServices() = default;
