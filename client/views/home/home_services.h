#pragma once

// What the home page hands every page it shows: each screen's services, made
// and owned by the application. A page takes its own screen's object from
// here; the dashboard's models are one screen among them.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class AccountServices;
class CheckinServices;
class ConnectionServices;
class DashboardServices;
class DiagnosticsServices;
class LogsServices;
class ProfilesServices;
class ProxiesServices;
class RescueServices;
class ResourcesServices;
class SettingsServices;
class StoreServices;
class UpdateDialogs;

class HomeServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_MOC_INCLUDE("views/account/account_services.h")
    Q_MOC_INCLUDE("views/checkin/checkin_services.h")
    Q_MOC_INCLUDE("views/connection/connection_services.h")
    Q_MOC_INCLUDE("views/dashboard/frame/dashboard_services.h")
    Q_MOC_INCLUDE("views/diagnostics/diagnostics_services.h")
    Q_MOC_INCLUDE("views/logs/logs_services.h")
    Q_MOC_INCLUDE("views/profiles/profiles_services.h")
    Q_MOC_INCLUDE("views/proxies/proxies_services.h")
    Q_MOC_INCLUDE("views/rescue_import/rescue_services.h")
    Q_MOC_INCLUDE("views/resources/resources_services.h")
    Q_MOC_INCLUDE("views/settings/settings_services.h")
    Q_MOC_INCLUDE("views/store/store_services.h")
    Q_MOC_INCLUDE("views/update/update_dialogs.h")
    Q_PROPERTY(DashboardServices *dashboard READ dashboard CONSTANT)
    Q_PROPERTY(SettingsServices *settings READ settings CONSTANT)
    Q_PROPERTY(ConnectionServices *connections READ connections CONSTANT)
    Q_PROPERTY(LogsServices *logs READ logs CONSTANT)
    Q_PROPERTY(ResourcesServices *resources READ resources CONSTANT)
    Q_PROPERTY(ProfilesServices *profiles READ profiles CONSTANT)
    Q_PROPERTY(ProxiesServices *proxies READ proxies CONSTANT)
    Q_PROPERTY(AccountServices *account READ account CONSTANT)
    Q_PROPERTY(StoreServices *store READ store CONSTANT)
    Q_PROPERTY(CheckinServices *checkin READ checkin CONSTANT)
    Q_PROPERTY(UpdateDialogs *updateDialogs READ updateDialogs CONSTANT)
    Q_PROPERTY(RescueServices *rescue READ rescue CONSTANT)
    Q_PROPERTY(DiagnosticsServices *diagnostics READ diagnostics CONSTANT)

public:
    struct Screens {
        DashboardServices &dashboard;
        SettingsServices &settings;
        ConnectionServices &connections;
        LogsServices &logs;
        ResourcesServices &resources;
        ProfilesServices &profiles;
        ProxiesServices &proxies;
        // Optional screens: where one is missing, its page shows nothing (the
        // store, the account and recovery pages), its card is not there (the
        // check-in), its dialogs never open (the update checker's) or the
        // page is never offered (diagnostics).
        AccountServices *account = nullptr;
        StoreServices *store = nullptr;
        CheckinServices *checkin = nullptr;
        UpdateDialogs *updateDialogs = nullptr;
        RescueServices *rescue = nullptr;
        DiagnosticsServices *diagnostics = nullptr;
    };
    explicit HomeServices(Screens screens, QObject *parent = nullptr);

    [[nodiscard]] DashboardServices *dashboard() const { return &_screens.dashboard; }
    [[nodiscard]] SettingsServices *settings() const { return &_screens.settings; }
    [[nodiscard]] ConnectionServices *connections() const { return &_screens.connections; }
    [[nodiscard]] LogsServices *logs() const { return &_screens.logs; }
    [[nodiscard]] ResourcesServices *resources() const { return &_screens.resources; }
    [[nodiscard]] ProfilesServices *profiles() const { return &_screens.profiles; }
    [[nodiscard]] ProxiesServices *proxies() const { return &_screens.proxies; }
    [[nodiscard]] AccountServices *account() const { return _screens.account; }
    [[nodiscard]] StoreServices *store() const { return _screens.store; }
    [[nodiscard]] CheckinServices *checkin() const { return _screens.checkin; }
    [[nodiscard]] UpdateDialogs *updateDialogs() const { return _screens.updateDialogs; }
    [[nodiscard]] RescueServices *rescue() const { return _screens.rescue; }
    [[nodiscard]] DiagnosticsServices *diagnostics() const { return _screens.diagnostics; }

private:
    Screens _screens;
};
