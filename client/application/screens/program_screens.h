#pragma once

// Every screen's services as the program makes them from its objects, and the
// home page's view of them. The start-up makes one; the tests that show the
// home page make one the same way over their stand-ins.

#include "views/dashboard/frame/dashboard_services.h"

#include <functional>
#include <memory>

class AboutServices;
class AccountBackend;
class AccountServices;
class AppController;
class AppFlowScreen;
class BootAccess;
class BootSession;
class CheckinBackend;
class CheckinServices;
class ConnectFlow;
class ConnectionServices;
class Database;
class DiagnosticsProbes;
class DiagnosticsServices;
class FilePicker;
class HomeServices;
class LogsServices;
class PanelApi;
class Preferences;
class ProfilesServices;
class ProxiesServices;
class Request;
class RescueBackend;
class RescueServices;
class ResourcesServices;
class SettingsServices;
class SmartSelectEngine;
class StoreServices;
class SystemOperations;
class UpdateDialogs;

class ProgramScreens {
public:
    struct Deps {
        // The dashboard's parts; the other screens take the controller and
        // the subscription's address from them too.
        DashboardServices::Deps dashboard;
        // Whether a session exists (the settings list's Devices row).
        BootSession &session;
        // Where exports are saved and imports picked.
        FilePicker &picker;
        // What the backup page archives and restores.
        Database &database;
        Preferences &preferences;
        // Suspends the global hotkeys while the hotkey recorder is open.
        std::function<void(bool)> suspendHotKeys;
        // The update check the user starts; empty: the About page offers none.
        std::function<void()> checkUpdate{};
        // Empties the keyring of the account's secrets when all data is cleared.
        std::function<QCoro::Task<>()> forgetSecrets{};
        // The optional screens' parts; where one is missing, its screen has no
        // services: its page shows nothing (the store, the account and
        // recovery pages), its card is not there (the check-in), its dialogs
        // never open (the update checker's) or the page is never offered
        // (diagnostics).
        // The account pages' panel and gateway.
        AccountBackend *accountBackend = nullptr;
        // The store's panel facade.
        PanelApi *storePanel = nullptr;
        // The check-in card's gateway and reports.
        CheckinBackend *checkinBackend = nullptr;
        // The update checker's dialogs.
        UpdateDialogs *updateDialogs = nullptr;
        // The recovery page's gateway.
        RescueBackend *rescueBackend = nullptr;
        // The diagnostics page's probes.
        DiagnosticsProbes *diagnosticsProbes = nullptr;
    };
    explicit ProgramScreens(Deps deps);
    ~ProgramScreens();
    ProgramScreens(const ProgramScreens &) = delete;
    ProgramScreens &operator=(const ProgramScreens &) = delete;

    // What the home page receives.
    [[nodiscard]] HomeServices &home() const { return *_home; }
    [[nodiscard]] SettingsServices &settings() const { return *_settings; }
    // The object the page named `page` takes: the navigation's pages and the
    // settings lists' rows by their names; null for a page without one.
    [[nodiscard]] QObject *pageServices(const QString &page) const;

private:
    // Before the dashboard, which shows its card.
    std::unique_ptr<CheckinServices> _checkin;
    std::unique_ptr<DashboardServices> _dashboard;
    std::unique_ptr<SettingsServices> _settings;
    std::unique_ptr<ConnectionServices> _connections;
    std::unique_ptr<LogsServices> _logs;
    std::unique_ptr<ResourcesServices> _resources;
    std::unique_ptr<ProfilesServices> _profiles;
    std::unique_ptr<ProxiesServices> _proxies;
    std::unique_ptr<AccountServices> _account;
    std::unique_ptr<StoreServices> _store;
    std::unique_ptr<RescueServices> _rescue;
    std::unique_ptr<DiagnosticsServices> _diagnostics;
    std::unique_ptr<AboutServices> _about;
    // Last: it refers to the others.
    std::unique_ptr<HomeServices> _home;
};
