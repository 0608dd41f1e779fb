#include "views/profiles/profiles_services.h"

#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "providers/state_container.h"
#include "views/profiles/controller_profile_actions.h"
#include "views/profiles/profiles_page.h"
#include "views/profiles/url_check.h"

#include <QJSEngine>

ProfilesServices::ProfilesServices(ProfilesPage::Cells cells, ProfileActions &actions, QObject *parent)
    : QObject(parent), _cells(cells), _actions(actions) {}

std::unique_ptr<ProfilesServices> ProfilesServices::forController(AppController &c, FilePicker *picker,
                                                                  QObject *parent) {
    auto actions = std::make_unique<ControllerProfileActions>(c, picker);
    StateContainer &container = c.ref();
    const ProfilesPage::Cells cells{container.profiles.cell(), container.config.currentProfileIdProvider,
                                    container.view};
    auto services = std::make_unique<ProfilesServices>(cells, *actions, parent);
    services->_ownActions = std::move(actions);
    return services;
}

ProfilesServices::~ProfilesServices() = default;

ProfilesPage *ProfilesServices::createProfilesPage() {
    auto page = std::make_unique<ProfilesPage>(_cells, _actions);
    QJSEngine::setObjectOwnership(page.get(), QJSEngine::JavaScriptOwnership);
    return page.release();
}

QString ProfilesServices::urlError(const QString &text) { return ProfileUrlCheck::error(text); }

void ProfilesServices::addFromUrl(const QString &url) { runDetached(_actions.addFromUrl(url)); }

void ProfilesServices::addFromFile() { runDetached(_actions.addFromFile()); }

void ProfilesServices::addFromQrCode() { runDetached(_actions.addFromQrCode()); }
