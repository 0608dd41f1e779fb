#include "views/settings/settings_services.h"

#include "controller/app_controller.h"
#include "state/global_state.h"
#include "views/about/about_model.h"
#include "views/application_setting/application_setting_model.h"
#include "views/backup_and_restore/backup_restore_model.h"
#include "views/dashboard/frame/dashboard_frame_model.h"
#include "views/developer/developer_model.h"
#include "views/hotkey/hotkey_model.h"
#include "views/network_setting/network_setting_model.h"
#include "views/settings/settings_list_model.h"
#include "views/share/share_model.h"
#include "views/theme/theme_model.h"

SettingsServices::SettingsServices(Deps deps, QObject *parent)
    : QObject(parent), _list(std::make_unique<SettingsListModel>(deps.container, std::move(deps.loggedIn))),
      _application(std::make_unique<ApplicationSettingModel>(deps.container)),
      _theme(std::make_unique<ThemeModel>(deps.container)),
      _network(std::make_unique<NetworkSettingModel>(deps.container)),
      _hotkeys(std::make_unique<HotKeyModel>(deps.container, std::move(deps.suspendHotKeys))),
      _about(std::make_unique<AboutModel>(deps.container)), _checkUpdate(std::move(deps.checkUpdate)) {
    if (deps.controller && deps.database && deps.preferences && deps.picker)
        _backup = std::make_unique<BackupRestoreModel>(BackupRestoreModel::Deps{.controller = *deps.controller,
                                                                                .database = *deps.database,
                                                                                .preferences = *deps.preferences,
                                                                                .picker = *deps.picker,
                                                                                .timings = {}});
    if (deps.controller && deps.database && deps.preferences)
        _developer = std::make_unique<DeveloperModel>(*deps.controller, *deps.database, *deps.preferences);
    if (deps.controller && deps.picker) {
        GlobalState *global = &deps.controller->global();
        _share = std::make_unique<ShareModel>(
            ShareModel::Deps{.site = DashboardFrameModel::deploymentLinks().site,
                             .picker = *deps.picker,
                             .notify = [global](const QString &text) { global->showNotifier(text); }});
    }
}

void SettingsServices::checkUpdate() const {
    if (_checkUpdate) _checkUpdate();
}

SettingsServices::~SettingsServices() = default;
