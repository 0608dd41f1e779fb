#pragma once

// The settings screens' models, made once with the application beside the
// home screen's: the lists and the pages they open take them from here, so a
// change a page started lands after the page is gone.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AboutModel;
class ApplicationSettingModel;
class HotKeyModel;
class NetworkSettingModel;
class SettingsListModel;
class ThemeModel;
class StateContainer;

class SettingsServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    Q_DISABLE_COPY_MOVE(SettingsServices)
    Q_MOC_INCLUDE("views/about/about_model.h")
    Q_MOC_INCLUDE("views/application_setting/application_setting_model.h")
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
    Q_PROPERTY(AboutModel *about READ about CONSTANT)
    // Whether the about page's manual update check has a checker to run.
    Q_PROPERTY(bool canCheckUpdate READ canCheckUpdate CONSTANT)

public:
    struct Deps {
        StateContainer &container;
        // Whether a gateway session exists now.
        std::function<bool()> loggedIn;
        // Suspends the global hotkeys while the recorder is open, then resumes them.
        std::function<void(bool)> suspendHotKeys;
        // The update check started by the user, which reports its own result;
        // empty while the client has no update checker.
        std::function<void()> checkUpdate;
    };
    explicit SettingsServices(Deps deps, QObject *parent = nullptr);
    ~SettingsServices() override;

    [[nodiscard]] SettingsListModel *list() const { return _list.get(); }
    [[nodiscard]] ApplicationSettingModel *application() const { return _application.get(); }
    [[nodiscard]] ThemeModel *theme() const { return _theme.get(); }
    [[nodiscard]] NetworkSettingModel *network() const { return _network.get(); }
    [[nodiscard]] HotKeyModel *hotkeys() const { return _hotkeys.get(); }
    [[nodiscard]] AboutModel *about() const { return _about.get(); }
    [[nodiscard]] bool canCheckUpdate() const { return bool(_checkUpdate); }
    Q_INVOKABLE void checkUpdate() const;

private:
    std::unique_ptr<SettingsListModel> _list;
    std::unique_ptr<ApplicationSettingModel> _application;
    std::unique_ptr<ThemeModel> _theme;
    std::unique_ptr<NetworkSettingModel> _network;
    std::unique_ptr<HotKeyModel> _hotkeys;
    std::unique_ptr<AboutModel> _about;
    std::function<void()> _checkUpdate;
};
