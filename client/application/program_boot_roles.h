#pragma once

// The boot's roles in the running program: the window and the status line's
// notices, the analytics records, crash reporting and client reports, and the
// heartbeat, links, local address and profile auto-update it starts.

#include "application/boot/boot_roles.h"

#include <functional>

class AppController;
class ClientReportOutbox;
class DesktopShell;
class Heartbeat;
class QuickWindowService;
class Window;

class ProgramBootScreen final : public BootScreen {
public:
    ProgramBootScreen(Window &window, QuickWindowService &windowService, DesktopShell &shell)
        : _window(window), _windowService(windowService), _shell(shell) {}

    void showWindow() override;
    [[nodiscard]] bool navigatorReady() const override { return true; }
    void afterNextFrame(std::function<void()> fn) override;
    void notify(const QString &text) override;
    [[nodiscard]] QString localeName() const override;

private:
    Window &_window;
    QuickWindowService &_windowService;
    DesktopShell &_shell;
};

class ProgramBootRecords final : public BootRecords {
public:
    // Gateway failures are recorded in `reports`, and the periodic flush sends it.
    explicit ProgramBootRecords(ClientReportOutbox &reports) : _reports(reports) {}

    QCoro::Task<> trackFirstOpen() override;
    QCoro::Task<> trackNewInstall() override;
    QCoro::Task<> trackDailyActive() override;
    QCoro::Task<> reportCrashMarkers() override;
    [[nodiscard]] Result<QString> readAppVersion() override;
    void installCrashHandlers() override;
    void setUnreachableHook(std::function<void(const GwError &)> hook) override;
    QCoro::Task<> recordGatewayFailure(GwError error) override;
    QCoro::Task<> flushClientReports() override;

private:
    ClientReportOutbox &_reports;
};

class ProgramBootServices final : public BootServices {
public:
    ProgramBootServices(Heartbeat &heartbeat, DesktopShell &shell, AppController &controller,
                        std::function<void()> checkUpdate = {})
        : _heartbeat(heartbeat), _shell(shell), _controller(controller), _checkUpdate(std::move(checkUpdate)) {}

    void setGatewayHooks(std::function<void()> revoked,
                         std::function<void(const RegionAccessDecision &)> regionUnavailable) override;
    void startHeartbeat() override;
    void cancelHeartbeat() override;
    void initLink() override;
    // Once per process; the checker keeps to that itself.
    void maybeCheckUpdate() override {
        if (_checkUpdate) _checkUpdate();
    }
    QCoro::Task<> updateLocalIp() override;
    QCoro::Task<> autoUpdateProfiles() override;
    // The support chat's warm-up on its schedule.
    QCoro::Task<> warmChatCache() override;

private:
    Heartbeat &_heartbeat;
    DesktopShell &_shell;
    AppController &_controller;
    std::function<void()> _checkUpdate;
};
