#pragma once

// The home screen's models, made once with the application: they outlive the
// pages that show them, so a press, a refresh or a test of all nodes that a
// page started runs on after the user left the page. The home page receives
// this object and hands each part its model.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AccountBackend;
class AccountServices;
class AppController;
class AppFlowScreen;
class BootAccess;
class BootSession;
class CheckinBackend;
class CheckinServices;
class ConnectFlow;
class ConnectFlowSheetModel;
class ConnectionServices;
class FilePicker;
class LogsServices;
class ResourcesServices;
class ProfilesServices;
class Request;
class ConnectionTroubleModel;
class Database;
class Preferences;
class DashboardFrameModel;
class DashboardHints;
class NodeDelayTester;
class NodeSelectionPageModel;
class NodeSelectionWork;
class NodeSelectorModel;
class PowerButtonController;
class ProxiesPage;
class SecondaryControlsModel;
class SettingsServices;
class StoreServices;
class PanelApi;
class SmartSelectEngine;
class SubscriptionRefresher;
class SystemOperations;
class TrafficBarModel;
class UpdateDialogs;
class RescueBackend;
class RescueServices;
class DiagnosticsProbes;
class DiagnosticsServices;

class HomeServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_MOC_INCLUDE("views/account/account_services.h")
    Q_MOC_INCLUDE("views/checkin/checkin_services.h")
    Q_MOC_INCLUDE("views/update/update_dialogs.h")
    Q_MOC_INCLUDE("views/rescue_import/rescue_services.h")
    Q_MOC_INCLUDE("views/diagnostics/diagnostics_services.h")
    Q_MOC_INCLUDE("views/connection/connection_services.h")
    Q_MOC_INCLUDE("views/logs/logs_services.h")
    Q_MOC_INCLUDE("views/resources/resources_services.h")
    Q_MOC_INCLUDE("views/profiles/profiles_services.h")
    Q_MOC_INCLUDE("views/dashboard/connect_flow_sheet_model.h")
    Q_MOC_INCLUDE("views/dashboard/connection_trouble_model.h")
    Q_MOC_INCLUDE("views/dashboard/dashboard_frame_model.h")
    Q_MOC_INCLUDE("views/dashboard/dashboard_hints.h")
    Q_MOC_INCLUDE("views/dashboard/node_delay_tester.h")
    Q_MOC_INCLUDE("views/dashboard/node_selection_page_model.h")
    Q_MOC_INCLUDE("views/dashboard/node_selector_model.h")
    Q_MOC_INCLUDE("views/dashboard/power_button_controller.h")
    Q_MOC_INCLUDE("views/dashboard/secondary_controls_model.h")
    Q_MOC_INCLUDE("views/dashboard/subscription_refresher.h")
    Q_MOC_INCLUDE("views/dashboard/traffic_bar_model.h")
    Q_MOC_INCLUDE("views/settings/settings_services.h")
    Q_MOC_INCLUDE("views/proxies/proxies_page.h")
    Q_MOC_INCLUDE("views/store/store_services.h")
    Q_PROPERTY(DashboardFrameModel *frame READ frame CONSTANT)
    Q_PROPERTY(PowerButtonController *power READ power CONSTANT)
    Q_PROPERTY(ConnectFlowSheetModel *flowSheet READ flowSheet CONSTANT)
    Q_PROPERTY(NodeSelectorModel *selector READ selector CONSTANT)
    Q_PROPERTY(SubscriptionRefresher *refresher READ refresher CONSTANT)
    Q_PROPERTY(ConnectionTroubleModel *trouble READ trouble CONSTANT)
    Q_PROPERTY(NodeDelayTester *delayTester READ delayTester CONSTANT)
    Q_PROPERTY(DashboardHints *hints READ hints CONSTANT)
    Q_PROPERTY(SecondaryControlsModel *controls READ controls CONSTANT)
    Q_PROPERTY(TrafficBarModel *traffic READ traffic CONSTANT)
    // The settings screens' models, reached from the settings pages.
    Q_PROPERTY(SettingsServices *settings READ settings CONSTANT)
    Q_PROPERTY(ConnectionServices *connections READ connections CONSTANT)
    Q_PROPERTY(LogsServices *logs READ logs CONSTANT)
    Q_PROPERTY(ResourcesServices *resources READ resources CONSTANT)
    Q_PROPERTY(AccountServices *account READ account CONSTANT)
    Q_PROPERTY(ProfilesServices *profiles READ profiles CONSTANT)
    Q_PROPERTY(StoreServices *store READ store CONSTANT)
    Q_PROPERTY(CheckinServices *checkin READ checkin CONSTANT)
    Q_PROPERTY(UpdateDialogs *updateDialogs READ updateDialogs CONSTANT)
    Q_PROPERTY(RescueServices *rescue READ rescue CONSTANT)
    Q_PROPERTY(DiagnosticsServices *diagnostics READ diagnostics CONSTANT)

public:
    struct Deps {
        AppController &controller;
        SystemOperations &system;
        AppFlowScreen &flowScreen;
        ConnectFlow &flow;
        SmartSelectEngine &smartSelect;
        // Where the subscription's address comes from.
        BootAccess &account;
        // The subscription's download.
        Request &request;
        // Whether a session exists (the settings list's Devices row).
        BootSession &session;
        // Where exports are saved; none: the logs page exports nothing.
        FilePicker *picker = nullptr;
        // What the backup page archives and restores; none: no backup page.
        Database *database = nullptr;
        Preferences *preferences = nullptr;
        // Suspends the global hotkeys while the hotkey recorder is open.
        std::function<void(bool)> suspendHotKeys;
        // The account pages' panel and gateway; none: they show nothing.
        AccountBackend *accountBackend = nullptr;
        // The store's panel facade; none: the store page shows nothing.
        PanelApi *storePanel = nullptr;
        // The check-in card's gateway and reports; none: no card.
        CheckinBackend *checkinBackend = nullptr;
        // The update check the user starts; empty: the About page offers none.
        std::function<void()> checkUpdate{};
        // The update checker's dialogs; none: it shows none.
        UpdateDialogs *updateDialogs = nullptr;
        // The recovery page's gateway; none: the page shows nothing.
        RescueBackend *rescueBackend = nullptr;
        // The diagnostics page's probes; none: the About page's gate opens nothing.
        DiagnosticsProbes *diagnosticsProbes = nullptr;
    };
    explicit HomeServices(Deps deps, QObject *parent = nullptr);
    ~HomeServices() override;

    [[nodiscard]] DashboardFrameModel *frame() const { return _frame.get(); }
    [[nodiscard]] PowerButtonController *power() const { return _power.get(); }
    [[nodiscard]] ConnectFlowSheetModel *flowSheet() const { return _flowSheet.get(); }
    [[nodiscard]] NodeSelectorModel *selector() const { return _selector.get(); }
    [[nodiscard]] SubscriptionRefresher *refresher() const { return _refresher.get(); }
    [[nodiscard]] ConnectionTroubleModel *trouble() const { return _trouble.get(); }
    [[nodiscard]] NodeDelayTester *delayTester() const { return _delayTester.get(); }
    [[nodiscard]] DashboardHints *hints() const { return _hints.get(); }
    [[nodiscard]] SecondaryControlsModel *controls() const { return _controls.get(); }
    [[nodiscard]] TrafficBarModel *traffic() const { return _traffic.get(); }
    [[nodiscard]] SettingsServices *settings() const { return _settings.get(); }
    [[nodiscard]] ConnectionServices *connections() const { return _connections.get(); }
    [[nodiscard]] LogsServices *logs() const { return _logs.get(); }
    [[nodiscard]] ResourcesServices *resources() const { return _resources.get(); }
    [[nodiscard]] AccountServices *account() const { return _account.get(); }
    [[nodiscard]] ProfilesServices *profiles() const { return _profiles.get(); }
    [[nodiscard]] StoreServices *store() const { return _store.get(); }
    [[nodiscard]] CheckinServices *checkin() const { return _checkin.get(); }
    [[nodiscard]] UpdateDialogs *updateDialogs() const { return _updateDialogs; }
    [[nodiscard]] RescueServices *rescue() const { return _rescue.get(); }
    [[nodiscard]] DiagnosticsServices *diagnostics() const { return _diagnostics.get(); }
    [[nodiscard]] NodeSelectionWork &nodeWork() const { return *_nodeWork; }

    // The model of one opening of the node selection page; the page owns it
    // and destroys it when it closes.
    Q_INVOKABLE NodeSelectionPageModel *createNodePage();
    // The model of one opening of the proxies page, owned the same way.
    Q_INVOKABLE ProxiesPage *createProxiesPage();

Q_SIGNALS:
    // The node selection page is asked for (the selector card, the data-stuck
    // banner, the connection details' "Select node").
    void nodeSelectionRequested();
    // The connection-trouble dialog's diagnostics button.
    void diagnosticsRequested();

private:
    std::unique_ptr<DashboardFrameModel> _frame;
    std::unique_ptr<PowerButtonController> _power;
    std::unique_ptr<ConnectFlowSheetModel> _flowSheet;
    std::unique_ptr<NodeSelectorModel> _selector;
    std::unique_ptr<SubscriptionRefresher> _refresher;
    std::unique_ptr<ConnectionTroubleModel> _trouble;
    std::unique_ptr<NodeDelayTester> _delayTester;
    std::unique_ptr<NodeSelectionWork> _nodeWork;
    std::unique_ptr<DashboardHints> _hints;
    std::unique_ptr<SecondaryControlsModel> _controls;
    std::unique_ptr<TrafficBarModel> _traffic;
    std::unique_ptr<SettingsServices> _settings;
    std::unique_ptr<ConnectionServices> _connections;
    std::unique_ptr<LogsServices> _logs;
    std::unique_ptr<ResourcesServices> _resources;
    std::unique_ptr<AccountServices> _account;
    AppController &_controller;
    FilePicker *_picker = nullptr;
    std::unique_ptr<ProfilesServices> _profiles;
    std::unique_ptr<StoreServices> _store;
    std::unique_ptr<CheckinServices> _checkin;
    UpdateDialogs *_updateDialogs = nullptr;
    std::unique_ptr<RescueServices> _rescue;
    std::unique_ptr<DiagnosticsServices> _diagnostics;
};
