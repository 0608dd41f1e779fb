// Settings reach the preferences store through one debounced write of the
// composed document, whoever changed them and whether or not a screen shows
// them.

#include "container_fixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

AppSettingProps toggled(AppSettingProps a) {
    a.autoRun = !a.autoRun;
    return a;
}

TEST(SettingsSave, ABurstOfFiveTogglesIsOneWriteWithTheFinalValues) {
    ContainerFixture f;
    auto &settings = f.c().config.appSettingProvider;
    for (int i = 0; i < 5; ++i) {
        settings.update(toggled);
        f.drain();
        f.clock.advance(100ms);
    }
    f.c().config.networkSettingProvider.update([](NetworkProps n) {
        n.systemProxy = false;
        return n;
    });
    f.drain();
    f.clock.advance(599ms);
    EXPECT_TRUE(f.saved.isEmpty());
    f.clock.advance(1ms);
    ASSERT_EQ(f.saved.size(), 1);
    EXPECT_TRUE(f.saved[0].appSettingProps.autoRun);  // five toggles from off
    EXPECT_FALSE(f.saved[0].networkProps.systemProxy);
    EXPECT_EQ(f.saved[0], f.c().currentConfig());
}

TEST(SettingsSave, TheWriteReadsTheDocumentWhenItRunsAndAnEqualValueWritesNothing) {
    ContainerFixture f;
    f.c().config.currentProfileIdProvider.set(std::nullopt);                    // the value it already has
    f.c().config.hotKeyActionsProvider.set(makeShared<QList<HotKeyAction>>());  // a new, equal list
    f.drain();
    f.clock.advance(1s);
    EXPECT_TRUE(f.saved.isEmpty());

    // Two toggles back to the stored value: still one write, of the final document.
    f.c().config.appSettingProvider.update(toggled);
    f.drain();
    f.c().config.appSettingProvider.update(toggled);
    f.drain();
    f.clock.advance(600ms);
    ASSERT_EQ(f.saved.size(), 1);
    EXPECT_EQ(f.saved[0], Config{});
}

TEST(SettingsSave, AChangeWithNoScreenOrShellWatchingIsSaved) {
    ContainerFixture f;
    // Nothing but the container exists: no view, no app shell.
    f.c().config.patchClashConfigProvider.update([](ClashConfig c) {
        c.mixedPort = 17890;  // the port repair during attach
        return c;
    });
    f.c().config.appSettingProvider.update([](AppSettingProps a) {
        a.disclaimerAccepted = true;
        return a;
    });
    f.drain();
    f.clock.advance(600ms);
    ASSERT_EQ(f.saved.size(), 1);
    EXPECT_EQ(f.saved[0].patchClashConfig.mixedPort, 17890);
    EXPECT_TRUE(f.saved[0].appSettingProps.disclaimerAccepted);
    // Nothing dropped the settings cells meanwhile.
    f.drain();
    EXPECT_EQ(f.c().config.patchClashConfigProvider.value().mixedPort, 17890);
}

TEST(SettingsSave, APendingWriteOfADestroyedContainerNeverRuns) {
    ContainerFixture f;
    f.c().config.overrideDnsProvider.set(true);
    f.drain();
    f.container.reset();
    f.clock.advance(1s);
    EXPECT_TRUE(f.saved.isEmpty());
}

}  // namespace
