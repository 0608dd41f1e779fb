#pragma once

// The profiles page's services, made once with the home screen: each opening
// of the page gets a page object of its own, and what a page started (an
// update, an export) runs on after the page is gone.

#include "views/overrides/overrides_page.h"
#include "views/profiles/profiles_page.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppController;
class FilePicker;
class ProfileActions;
class ProfileEditor;
class ProfileEditorActions;

class ProfilesServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")

public:
    ProfilesServices(ProfilesPage::Cells cells, ProfileActions &actions, QObject *parent = nullptr);
    // With the profile editor's actions (without them no editor opens).
    ProfilesServices(ProfilesPage::Cells cells, ProfileActions &actions, ProfileEditorActions *editorActions,
                     QObject *parent = nullptr);
    // Over the controller's profile operations and dialogs; exports save
    // through `picker` (none: an export fails with a message).
    static std::unique_ptr<ProfilesServices> forController(AppController &c, FilePicker *picker,
                                                           QObject *parent = nullptr);
    ~ProfilesServices() override;

    // Owned by the page that asked; it destroys the object when it goes.
    Q_INVOKABLE ProfilesPage *createProfilesPage();
    // The editor of the profile as stored now, owned by the sheet that asked;
    // none when the profile is gone.
    Q_INVOKABLE ProfileEditor *createProfileEditor(qint64 id);

    // The override page of the profile; none without the rule store.
    Q_INVOKABLE OverridesPage *createOverridesPage(qint64 id);
    // The cells the override pages work on.
    void useOverrides(OverridesPage::Cells cells) { _overrides.emplace(cells); }

    // The add-profile page: the address dialog's check ("" passes, else the
    // message under the field) and the three ways of adding, not waited for.
    Q_INVOKABLE static QString urlError(const QString &text);
    Q_INVOKABLE void addFromUrl(const QString &url);
    Q_INVOKABLE void addFromFile();
    Q_INVOKABLE void addFromQrCode();

private:
    std::unique_ptr<ProfileActions> _ownActions;
    std::unique_ptr<ProfileEditorActions> _ownEditorActions;
    ProfilesPage::Cells _cells;
    ProfileActions &_actions;
    ProfileEditorActions *_editorActions = nullptr;
    std::optional<OverridesPage::Cells> _overrides;
};
