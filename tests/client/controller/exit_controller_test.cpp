// The way out through the controller, in process (the process's end is a
// hook here): what a close request does by the settings, and an exit that
// runs once, writes what waits to be written, and ends.

#include "common/completer.h"
#include "common/debouncer.h"
#include "controller/exit_controller_ext.h"
#include "controller/store_controller_ext.h"
#include "controller_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct Saves {
    int count = 0;
    std::optional<Config> last;
    std::optional<std::chrono::steady_clock::time_point> firstAt;
};

ControllerFixtureOptions savingTo(const std::shared_ptr<Saves> &saves) {
    ControllerFixtureOptions o;
    o.saveConfig = [saves](Config config) -> QCoro::Task<bool> {
        ++saves->count;
        if (!saves->firstAt) saves->firstAt = std::chrono::steady_clock::now();
        saves->last = std::move(config);
        co_return true;
    };
    return o;
}

TEST(ExitController, ACloseRequestHidesExitsOrDoesNothingBySettings) {
    struct Row {
        const char *name;
        bool attached;
        bool backBlocked;
        bool minimizeOnExit;
        bool exits;
        bool saved;
    };
    for (const Row &row :
         {Row{"not attached yet", false, false, true, true, true}, Row{"back blocked", true, true, true, false, false},
          Row{"hide to the tray", true, false, true, false, true}, Row{"exit", true, false, false, true, true}}) {
        SCOPED_TRACE(row.name);
        auto saves = std::make_shared<Saves>();
        int ended = 0;
        ControllerFixtureOptions options = savingTo(saves);
        options.shell = [&ended](ControllerFixture &f) {
            ControllerShell shell;
            shell.terminate = [&ended] { ++ended; };
            shell.database = f.db.get();
            return shell;
        };
        ControllerFixture f(options);
        ASSERT_TRUE(f.startEngine());  // its destruction is quick: the watchdog never comes near
        if (row.attached) f.ctl().markAttached();
        f.c().app.backBlockProvider.set(row.backBlocked);
        f.c().config.appSettingProvider.update([&row](AppSettingProps p) {
            p.minimizeOnExit = row.minimizeOnExit;
            return p;
        });
        // A settings save held back by its debounce (a save of the set-up above
        // may already have been written under load: it does not count).
        *saves = Saves{};
        const auto heldSince = std::chrono::steady_clock::now();
        f.c().config.windowSettingProvider.update([](WindowProps w) {
            w.width = 901;
            return w;
        });
        StoreControllerExt::savePreferencesDebounce(f.ctl());

        f.run(SystemControllerExt::handleBackOrExit(f.ctl()));

        EXPECT_EQ(ended, row.exits ? 1 : 0);
        EXPECT_EQ(f.global->exiting, row.exits);
        EXPECT_EQ(f.logged(u"[exit] begin (quiet=false, save=false)"_s), row.exits);
        // The held-back save is written at once, not 600 ms later. Where the
        // close leaves it held back, its own time may still come under load.
        if (row.saved) {
            ASSERT_GT(saves->count, 0);
            EXPECT_EQ(saves->last->windowProps.width, 901);
        } else {
            // (A coarse timer may fire a little before its time.)
            EXPECT_TRUE(!saves->firstAt || *saves->firstAt - heldSince >= Debouncer::defaultDuration * 9 / 10)
                << "the close wrote the held-back save";
        }
    }
}

TEST(ExitController, AQuietExitRunsOnceFlushesAndEnds) {
    auto saves = std::make_shared<Saves>();
    int ended = 0;
    int savedBeforeTheEnd = 0;
    // The analytics queue never reports back: the exit still ends, after its limit.
    int analyticsFlushes = 0;
    Completer<bool> never;
    ControllerFixtureOptions options = savingTo(saves);
    options.shell = [&](ControllerFixture &f) {
        ControllerShell shell;
        shell.terminate = [&ended, &savedBeforeTheEnd, saves] {
            ++ended;
            savedBeforeTheEnd = saves->count;
        };
        shell.database = f.db.get();
        shell.flushAnalytics = [&analyticsFlushes, never]() -> QCoro::Task<bool> {
            ++analyticsFlushes;
            co_return co_await never;
        };
        return shell;
    };
    ControllerFixture f(options);
    ASSERT_TRUE(f.startEngine());
    StoreControllerExt::savePreferencesDebounce(f.ctl());

    QCoro::Task<> first = SystemControllerExt::handleExit(f.ctl(), true);
    f.run(SystemControllerExt::handleExit(f.ctl(), false));  // returns at once
    f.run(std::move(first));

    EXPECT_EQ(ended, 1);
    // The held-back save is written before the end (a setting changed while the
    // exit waits on may be saved again by its own debounce).
    EXPECT_GE(savedBeforeTheEnd, 1);
    EXPECT_EQ(analyticsFlushes, 1);
    EXPECT_TRUE(f.logged(u"[exit] analytics queue not written within the limit"_s));
    EXPECT_EQ(f.logLines().filter(u"[exit] begin"_s), QStringList{u"[APP] [exit] begin (quiet=true, save=false)"_s});
    EXPECT_TRUE(f.logged(u"[exit] cleanup done"_s));
    EXPECT_FALSE(f.logged(u"core destroy timed out"_s));
    EXPECT_FALSE(f.ctl().core().isCompleted());
}

}  // namespace
