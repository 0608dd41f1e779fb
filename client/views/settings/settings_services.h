#pragma once

// The settings screens' models, made once with the application beside the
// home screen's: the lists and the pages they open take them from here, so a
// change a page started lands after the page is gone. A row hands the page it
// opens that page's own object, the pages of other screens' included.

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppController;
class BackupRestoreModel;
class Database;
class DeveloperActions;
class DeveloperModel;
class FilePicker;
class Preferences;
class ApplicationSettingModel;
class HotKeyModel;
class NetworkSettingModel;
class SettingsListModel;
class ShareModel;
class ThemeModel;
class StateContainer;

class SettingsServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    Q_DISABLE_COPY_MOVE(SettingsServices)
    Q_MOC_INCLUDE("views/application_setting/application_setting_model.h")
    Q_MOC_INCLUDE("views/backup_and_restore/backup_restore_model.h")
    Q_MOC_INCLUDE("views/developer/developer_model.h")
    Q_MOC_INCLUDE("views/share/share_model.h")
    Q_MOC_INCLUDE("views/network_setting/network_setting_model.h")
    Q_MOC_INCLUDE("views/hotkey/hotkey_model.h")
    Q_MOC_INCLUDE("views/settings/settings_list_model.h")
    Q_MOC_INCLUDE("views/theme/theme_model.h")
    Q_PROPERTY(SettingsListModel *list READ list CONSTANT)
    Q_PROPERTY(ApplicationSettingModel *application READ application CONSTANT)
    Q_PROPERTY(ThemeModel *theme READ theme CONSTANT)
    // What the dashboard's quick-option sheets edit.
    Q_PROPERTY(NetworkSettingModel *network READ network CONSTANT)
    Q_PROPERTY(HotKeyModel *hotkeys READ hotkeys CONSTANT)
    Q_PROPERTY(BackupRestoreModel *backup READ backup CONSTANT)
    Q_PROPERTY(DeveloperModel *developer READ developer CONSTANT)
    Q_PROPERTY(ShareModel *share READ share CONSTANT)

public:
    struct Deps {
        // The backup, developer and share pages' work; the rest read the
        // controller's state container.
        AppController &controller;
        Database &database;
        Preferences &preferences;
        FilePicker &picker;
        // Whether a gateway session exists now.
        std::function<bool()> loggedIn;
        // Suspends the global hotkeys while the recorder is open, then resumes them.
        std::function<void(bool)> suspendHotKeys;
        // Empties the keyring of the account's secrets when all data is cleared.
        std::function<QCoro::Task<>()> forgetSecrets;
        // The object a page opened from the lists takes, by the page's name
        // (the rows' names, the More block's pages); null for a page without one.
        std::function<QObject *(const QString &)> pages;
    };
    explicit SettingsServices(Deps deps, QObject *parent = nullptr);
    ~SettingsServices() override;

    [[nodiscard]] SettingsListModel *list() const { return _list.get(); }
    [[nodiscard]] ApplicationSettingModel *application() const { return _application.get(); }
    [[nodiscard]] ThemeModel *theme() const { return _theme.get(); }
    [[nodiscard]] NetworkSettingModel *network() const { return _network.get(); }
    [[nodiscard]] HotKeyModel *hotkeys() const { return _hotkeys.get(); }
    [[nodiscard]] BackupRestoreModel *backup() const { return _backup.get(); }
    [[nodiscard]] DeveloperModel *developer() const { return _developer.get(); }
    [[nodiscard]] ShareModel *share() const { return _share.get(); }
    Q_INVOKABLE QObject *pageServices(const QString &page) const;

private:
    std::unique_ptr<SettingsListModel> _list;
    std::unique_ptr<ApplicationSettingModel> _application;
    std::unique_ptr<ThemeModel> _theme;
    std::unique_ptr<NetworkSettingModel> _network;
    std::unique_ptr<HotKeyModel> _hotkeys;
    std::unique_ptr<BackupRestoreModel> _backup;
    std::unique_ptr<DeveloperActions> _developerActions;
    std::unique_ptr<DeveloperModel> _developer;
    std::unique_ptr<ShareModel> _share;
    std::function<QObject *(const QString &)> _pages;
};
