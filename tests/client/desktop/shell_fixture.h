/*
 * Builds a DesktopShell whose tray, hotkeys, window channel, connectivity and dialogs are fakes,
 * so a test can drive the shell and then look at what the fakes recorded. The constructor hands
 * those five to the shell for good and keeps plain pointers to them; the remaining dependencies
 * are members of the fixture, except the container, which the caller brings. Attaching is left to
 * the test, while the destructor detaches and ends the shell.
 */
#pragma once

// The desktop shell over a state container and the in-process stand-ins of
// the desktop's services; the stand-ins stay reachable by the test.

#include "manager/shell/desktop_messages.h"
#include "manager/shell/desktop_shell.h"
#include "common/desktop_hooks/launch.h"
#include "desktop_fakes.h"
#include "platform/file_registry.h"
#include "providers/state_container.h"
#include "support/request_fakes.h"
#include "common/request/request.h"
#include "support/temp_home.h"

#include <memory>

struct ShellFixture {
    explicit ShellFixture(StateContainer &container) {
        auto tray = std::make_unique<fakes::TrayService>();
        auto hotkeys = std::make_unique<fakes::HotkeyService>();
        auto channel = std::make_unique<fakes::WindowExtChannel>();
        auto connectivity = std::make_unique<fakes::Connectivity>();
        auto dialogs = std::make_unique<fakes::FileDialogs>();
        // The plain pointers have to be taken before the moves below, which leave these
        // unique_ptrs null.
        trayService = tray.get();
        hotkeyService = hotkeys.get();
        windowExt = channel.get();
        network = connectivity.get();
        fileDialogs = dialogs.get();
        DesktopShell::Platform platform;
        platform.tray = std::move(tray);
        platform.hotkeys = std::move(hotkeys);
        platform.windowExt = std::move(channel);
        platform.connectivity = std::move(connectivity);
        platform.dialogs = std::move(dialogs);
        // Unlike the services moved in above, the links stay a member here and are lent by
        // address.
        platform.links = &links;
        shell = std::make_unique<DesktopShell>(DesktopShell::Deps{.container = container,
                                                                  .windowService = window,
                                                                  .request = request,
                                                                  .messages = messages,
                                                                  .window = nullptr,
                                                                  .platform = std::move(platform),
                                                                  .autoLaunch = &autoLaunch,
                                                                  .autoStart = false,
                                                                  .downloadDir = QStringLiteral("/downloads"),
                                                                  .closeBeforeAttach = [this] { ++closes; }});
    }
    // A test may already have detached the shell itself, so the detach here can be a second one.
    ~ShellFixture() {
        // The managers let their grabs go as they go, and the fake answers a
        // turn later: wait for it while the shell that owns it is still there.
        shell->detach();
        // This reads the fake through a pointer that dangles after the reset below, so the wait
        // cannot move past it.
        spinUntil([this] { return hotkeyService->pending == 0; });
        shell.reset();
    }

    pelko::testing::TempDir dir;
    // The registry file lies inside dir, which must therefore be declared first.
    AutoLaunch autoLaunch{{std::make_shared<FileRegistry>(QString::fromStdString((dir.path() / "reg.json").string())),
                           QStringLiteral("/opt/PelkoClient"), std::nullopt}};
    fakes::WindowService window;
    FakeRequestHost requestHost;
    FakeSubscriptionSource subscriptions;
    // Takes the two fakes above, so it is declared after them.
    Request request{requestHost, subscriptions};
    DesktopMessages messages;
    fakes::AppLinks links;
    // Borrowed from the shell: null until the constructor body runs, and not to be used once the
    // shell is gone.
    fakes::TrayService *trayService = nullptr;
    fakes::HotkeyService *hotkeyService = nullptr;
    fakes::WindowExtChannel *windowExt = nullptr;
    fakes::Connectivity *network = nullptr;
    fakes::FileDialogs *fileDialogs = nullptr;
    // Counts the runs of the closeBeforeAttach callback.
    int closes = 0;
    std::unique_ptr<DesktopShell> shell;
};
