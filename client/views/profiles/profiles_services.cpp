/*
 * Makes the objects behind the profile views and starts the ways of adding a profile. It holds the
 * cells and references to the actions and passes them to each page, editor or override page it
 * creates, which then belongs to the QML engine. The actions come either from the caller or,
 * through forController, from objects this class owns itself. Since the created objects keep
 * references to them, the actions must outlive those objects.
 */
#include "views/profiles/profiles_services.h"

#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "providers/state_container.h"
#include "views/profiles/controller_profile_actions.h"
#include "views/profiles/controller_profile_editor_actions.h"
#include "views/profiles/profile_editor.h"
#include "views/profiles/profile_editor_actions.h"
#include "views/profiles/profiles_page.h"
#include "views/profiles/url_check.h"

#include <QJSEngine>

#include <algorithm>

// Leaves _editorActions null, so createProfileEditor() returns none. The actions are not owned
// here and the caller must keep them alive.
ProfilesServices::ProfilesServices(ProfilesPage::Cells cells, ProfileActions &actions, QObject *parent)
    : QObject(parent), _cells(cells), _actions(actions) {}

ProfilesServices::ProfilesServices(ProfilesPage::Cells cells, ProfileActions &actions,
                                   ProfileEditorActions *editorActions, QObject *parent)
    : QObject(parent), _cells(cells), _actions(actions), _editorActions(editorActions) {}

// Builds the actions first, since the constructor needs a reference to them, and hands over their
// ownership afterwards.
std::unique_ptr<ProfilesServices> ProfilesServices::forController(AppController &c, FilePicker *picker,
                                                                  QObject *parent) {
    auto actions = std::make_unique<ControllerProfileActions>(c, picker);
    StateContainer &container = c.ref();
    const ProfilesPage::Cells cells{container.profiles.cell(), container.config.currentProfileIdProvider,
                                    container.view};
    auto editorActions = std::make_unique<ControllerProfileEditorActions>(c, picker);
    auto services = std::make_unique<ProfilesServices>(cells, *actions, editorActions.get(), parent);
    services->useOverrides({container.profiles, container.scripts, container.rules, container.view});
    // Moving a unique_ptr leaves the object where it is, so the references taken by the
    // constructor stay valid.
    services->_ownActions = std::move(actions);
    services->_ownEditorActions = std::move(editorActions);
    return services;
}

// Defined here because the header only declares the action classes, and their unique_ptr members
// need the full types to destroy them.
ProfilesServices::~ProfilesServices() = default;

ProfilesPage *ProfilesServices::createProfilesPage() {
    auto page = std::make_unique<ProfilesPage>(_cells, _actions);
    // The page has no parent, so ownership is given to the JavaScript engine explicitly. Until
    // release() the unique_ptr would free it if something threw.
    QJSEngine::setObjectOwnership(page.get(), QJSEngine::JavaScriptOwnership);
    return page.release();
}

ProfileEditor *ProfilesServices::createProfileEditor(qint64 id) {
    if (!_editorActions) return nullptr;
    // Looked up in the cell at the moment of the call, so the editor starts from the stored
    // profile and not from what a card last showed.
    const QList<Profile> profiles = _cells.profiles.value();
    const auto it = std::find_if(profiles.cbegin(), profiles.cend(), [id](const Profile &p) { return p.id == id; });
    if (it == profiles.cend()) return nullptr;
    auto editor = std::make_unique<ProfileEditor>(*it, *_editorActions);
    QJSEngine::setObjectOwnership(editor.get(), QJSEngine::JavaScriptOwnership);
    return editor.release();
}

OverridesPage *ProfilesServices::createOverridesPage(qint64 id) {
    // Empty until useOverrides() has been called; forController does that before it returns the
    // services.
    if (!_overrides) return nullptr;
    // Copied to a local so that the callback captures this pointer and not the services object. It
    // may be null, in which case the callback does nothing.
    ProfileEditorActions *editorActions = _editorActions;
    auto page = std::make_unique<OverridesPage>(id, *_overrides, _actions, [editorActions] {
        if (editorActions) editorActions->applyLater();
    });
    QJSEngine::setObjectOwnership(page.get(), QJSEngine::JavaScriptOwnership);
    return page.release();
}

QString ProfilesServices::urlError(const QString &text) { return ProfileUrlCheck::error(text); }

// The task is detached, so the caller gets no result back; the same holds for the two ways below.
void ProfilesServices::addFromUrl(const QString &url) { runDetached(_actions.addFromUrl(url)); }

void ProfilesServices::addFromFile() { runDetached(_actions.addFromFile()); }

void ProfilesServices::addFromQrCode() { runDetached(_actions.addFromQrCode()); }
