#pragma once

// What the desktop shell asks of the controller, answered by the start-up
// until the application controller exists: the window hides to the tray or
// the program ends (once, quietly when asked), frame rendering pauses and
// resumes, the daily-active event is recorded, and the operations only the
// controller can do are logged as not available yet.

#include "manager/shell_controller.h"

#include <functional>

class Render;

class BootShellController final : public ShellController {
public:
    struct Deps {
        std::function<bool()> minimizeOnExit;
        std::function<void()> saveSettings;
        std::function<void()> hideWindow;
        // Ends the program; `quiet` when the desktop asked (no overlay).
        std::function<void(bool quiet)> exit;
        // None: frames are never paused.
        Render *render = nullptr;
    };

    explicit BootShellController(Deps deps);

    void updateStart() override;
    void updateMode() override;
    void changeMode(Mode mode) override;
    void changeProxyUnifiedDebounce(const QString &groupName, const QString &proxyName) override;
    void updateGroupsDebounce() override {}
    void tryCheckIp() override {}
    void toPage(PageLabel label) override;
    void handleBackOrExit() override;
    void handleExit(bool quiet) override;
    void addProfileFormURL(const QString &url) override;
    void renderResume() override;
    void renderPause() override;
    void renderActive() override;
    void trackDailyActive() override;

private:
    void notYet(const QString &operation) const;

    Deps _deps;
    bool _exiting = false;
};
