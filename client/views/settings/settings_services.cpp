#include "views/settings/settings_services.h"

#include "views/about/about_model.h"
#include "views/application_setting/application_setting_model.h"
#include "views/hotkey/hotkey_model.h"
#include "views/network_setting/network_setting_model.h"
#include "views/settings/settings_list_model.h"
#include "views/theme/theme_model.h"

SettingsServices::SettingsServices(Deps deps, QObject *parent)
    : QObject(parent), _list(std::make_unique<SettingsListModel>(deps.container, std::move(deps.loggedIn))),
      _application(std::make_unique<ApplicationSettingModel>(deps.container)),
      _theme(std::make_unique<ThemeModel>(deps.container)),
      _network(std::make_unique<NetworkSettingModel>(deps.container)),
      _hotkeys(std::make_unique<HotKeyModel>(deps.container, std::move(deps.suspendHotKeys))),
      _about(std::make_unique<AboutModel>(deps.container)), _checkUpdate(std::move(deps.checkUpdate)) {}

void SettingsServices::checkUpdate() const {
    if (_checkUpdate) _checkUpdate();
}

SettingsServices::~SettingsServices() = default;
