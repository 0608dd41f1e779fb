// A close request while a page is in search mode, through the desktop shell
// on the real controller: the page leaves its search and the window stays;
// without a search the close goes on as the settings say (hide to the tray).

#include "controller/controller_fixture.h"
#include "shell_fixture.h"
#include "widgets/back_block.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(ShellBack, ACloseWhileAPageSearchesOnlyLeavesTheSearch) {
    struct Case {
        const char *name;
        std::function<void(ShellFixture &)> close;
    };
    const QList<Case> cases{
        {"the window's own close", [](ShellFixture &s) { s.window.onClose(); }},
        {"the header's close button, Ctrl+W or a back at the root",
         [](ShellFixture &s) { s.shell->closeWindowIntent(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hiding to the tray saves the settings first: that save is what
        // tells a hide from nothing.
        int hides = 0;
        ControllerFixtureOptions options;
        options.shell = [&hides](ControllerFixture &) {
            ControllerShell desktop;
            desktop.saveConfig = [&hides](Config) -> QCoro::Task<bool> {
                ++hides;
                co_return true;
            };
            return desktop;
        };
        ControllerFixture f(options);
        f.c().config.appSettingProvider.update([](AppSettingProps p) {
            p.minimizeOnExit = true;
            return p;
        });
        f.ctl().markAttached();
        ShellFixture shell(f.c());
        shell.shell->attach(f.ctl(), [](const QList<ConnectivityKind> &) {});

        // A page enters search mode as the scaffold does.
        int searchesLeft = 0;
        BackBlock &block = BackBlock::instance();
        int token = 0;
        token = block.block([&] {
            ++searchesLeft;
            block.unblock(token);
        });
        EXPECT_TRUE(f.c().app.backBlockProvider.value());

        c.close(shell);
        EXPECT_TRUE(f.drive([&] { return searchesLeft == 1; }, 5s));
        EXPECT_EQ(hides, 0) << "the window stays";
        EXPECT_FALSE(block.isBlocked());
        EXPECT_FALSE(f.c().app.backBlockProvider.value());

        c.close(shell);
        EXPECT_TRUE(f.drive([&] { return hides == 1; }, 5s));
        EXPECT_EQ(searchesLeft, 1);
        shell.shell->detach();
    }
}

}  // namespace
