#include "views/settings/settings_services.h"

#include "views/settings/settings_list_model.h"

SettingsServices::SettingsServices(Deps deps, QObject *parent)
    : QObject(parent), _list(std::make_unique<SettingsListModel>(deps.container, std::move(deps.loggedIn))) {}

SettingsServices::~SettingsServices() = default;
