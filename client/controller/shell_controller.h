#pragma once

// What the desktop shell asks of the application controller: the operations
// its tray menu, hotkeys, window events, header, navigation rail and link
// handler start. The controller implements this when it attaches; the shell
// holds it by reference and calls it on the UI thread only.

#include "enum/enums.h"

#include <QString>

class ShellController {
public:
    virtual ~ShellController() = default;

    // Starts the proxy when stopped, stops it when running (a user's click).
    virtual void updateStart() = 0;
    // rule becomes global, global becomes rule, direct becomes rule.
    virtual void updateMode() = 0;
    virtual void changeMode(Mode mode) = 0;
    // Selects the node in the group (debounced, confirmed by the engine).
    virtual void changeProxyUnifiedDebounce(const QString &groupName, const QString &proxyName) = 0;
    // Reads the groups again 600 ms after the last request.
    virtual void updateGroupsDebounce() = 0;
    // Starts a public-address check when there is neither a result nor a check.
    virtual void tryCheckIp() = 0;
    // Shows that page of the home view.
    virtual void toPage(PageLabel label) = 0;
    // A close request or a back action: hide to the tray or exit, by the settings.
    virtual void handleBackOrExit() = 0;
    // The exit sequence, once per process; a quiet one shows no overlay.
    virtual void handleExit(bool quiet) = 0;
    // Adds a profile from a subscription URL the user confirmed.
    virtual void addProfileFormURL(const QString &url) = 0;
    // Frame rendering: resume now; pause 5 s later; resume and pause again later.
    virtual void renderResume() = 0;
    virtual void renderPause() = 0;
    virtual void renderActive() = 0;
    // Records the daily-active event (at most once a day).
    virtual void trackDailyActive() = 0;
};
