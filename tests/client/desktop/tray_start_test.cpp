// The tray's connect item on the real controller over the stand-in engine:
// a click is a user's start through the gate (one connect flow, the
// "[safe-start] " lines), the item then reads "Disconnect", and its click
// stops the proxy and supersedes automatic starts.

#include "controller/connect_flow_double.h"
#include "controller/controller_fixture.h"
#include "shell_fixture.h"
#include "common/desktop/system_operations.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

std::optional<int> itemId(const QList<TrayMenuItem> &menu, const QString &label) {
    for (const TrayMenuItem &i : menu)
        if (i.label == label) return i.id;
    return std::nullopt;
}

TEST(TrayStart, TheConnectItemStartsThroughTheGateAndTheDisconnectItemStops) {
    RecordingConnectFlow flow;
    ControllerFixtureOptions options;
    options.connectFlow = &flow;
    ControllerFixture f(options);
    f.c().config.networkSettingProvider.update([](NetworkProps n) {
        n.systemProxy = false;  // no system proxy: nothing of the desktop is touched
        return n;
    });
    (void)f.addProfile(1, standardProfile());
    ShellFixture shell(f.c());
    shell.shell->attach(f.ctl(), [](const QList<ConnectivityKind> &) {});
    shell.shell->system().updateTray();
    ASSERT_TRUE(f.drive([&] { return itemId(shell.trayService->menu, u"Connect"_s).has_value(); }));

    ASSERT_TRUE(shell.trayService->clickMenuItem(*itemId(shell.trayService->menu, u"Connect"_s)));
    ASSERT_TRUE(f.drive([&] { return itemId(shell.trayService->menu, u"Disconnect"_s).has_value(); }, 30s))
        << f.logLines().join(u'\n').toStdString();
    EXPECT_TRUE(f.ctl().isStart());
    EXPECT_TRUE(f.logged(u"updateStatus called: isStart=true, trigger=manual"_s));
    EXPECT_TRUE(f.logged(u"[safe-start] begin: trigger=manual [+"_s));
    EXPECT_TRUE(f.logged(u"[safe-start] done: started: ready"_s));
    EXPECT_EQ(flow.calls, QStringList{u"begin enhanced=false user=true"_s});

    ASSERT_TRUE(shell.trayService->clickMenuItem(*itemId(shell.trayService->menu, u"Disconnect"_s)));
    ASSERT_TRUE(f.drive([&] { return itemId(shell.trayService->menu, u"Connect"_s).has_value(); }, 30s));
    EXPECT_FALSE(f.ctl().isStart());
    EXPECT_TRUE(f.logged(u"updateStatus called: isStart=false, trigger=manual"_s));
    EXPECT_TRUE(f.shared.startGate.automaticBlocked());
    EXPECT_FALSE(f.traced(u"stopListener"_s).isEmpty());
    shell.shell->detach();
}

}  // namespace
