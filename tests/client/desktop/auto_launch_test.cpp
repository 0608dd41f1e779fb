// Run at login: the registry values, the autostart entry that mirrors them,
// and when an update writes.

#include "common/desktop_hooks/launch.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/file_registry.h"
#include "support/event_loop.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kExe = u"/opt/Pelko VPN/PelkoClient"_s;  // a space: the path must be quoted

// The members initialise in declaration order, and each path builds on dir, so dir must stay first
// and registry after registryPath. The tests read back through the same registry object that
// AutoLaunch writes to.
struct LaunchFixture {
    pelko::testing::TempDir dir;
    QString registryPath = QString::fromStdString((dir.path() / "registry.json").string());
    QString autostart = QString::fromStdString((dir.path() / "autostart").string());
    std::shared_ptr<FileRegistry> registry = std::make_shared<FileRegistry>(registryPath);

    // Launches made here share one registry and one autostart folder whatever exe they name, which
    // lets a row leave behind an entry for another path.
    AutoLaunch launch(const QString &exe = kExe) { return AutoLaunch({registry, exe, autostart}); }
    bool isEnable(const AutoLaunch &l) {
        auto t = l.isEnable();
        return awaitTask(t);
    }
    // A failed assertion leaves only this helper, not the calling test, so the checks after it
    // still run.
    void update(const AutoLaunch &l, bool wanted) {
        auto t = l.updateStatus(wanted);
        ASSERT_TRUE(spinUntil([&t] { return t.isReady(); }));
    }
    // Calls value() without looking at the result, so use it only where the value exists. Tests
    // that expect absence read the registry directly and check the error kind.
    QString run() { return registry->readString(AutoLaunch::kRunKey, AutoLaunch::kValueName).value(); }
    QByteArray approved() { return registry->readBinary(AutoLaunch::kApprovedKey, AutoLaunch::kValueName).value(); }
};

TEST(AutoLaunch, EnableWritesTheValuesAndTheAutostartEntryDisableRemovesThem) {
    LaunchFixture f;
    const AutoLaunch launch = f.launch();
    EXPECT_FALSE(f.isEnable(launch));
    f.update(launch, true);
    EXPECT_EQ(f.run(), u"\"/opt/Pelko VPN/PelkoClient\" --auto-start"_s);
    // The explicit length of 12 is needed because the literal contains zero bytes; without it
    // QByteArray would stop at the first one and hold a single byte.
    EXPECT_EQ(f.approved(), QByteArray("\x02\0\0\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(DesktopEntry::autostartExec(f.autostart), u"\"/opt/Pelko VPN/PelkoClient\" --auto-start"_s);
    EXPECT_TRUE(f.isEnable(launch));

    f.update(launch, false);
    // Disabling has to delete the values: a stored empty string or an approval marked as off would
    // not give notFound.
    EXPECT_EQ(f.registry->readString(AutoLaunch::kRunKey, AutoLaunch::kValueName).error().kind,
              RegistryError::Kind::notFound);
    EXPECT_EQ(f.registry->readBinary(AutoLaunch::kApprovedKey, AutoLaunch::kValueName).error().kind,
              RegistryError::Kind::notFound);
    EXPECT_EQ(DesktopEntry::autostartExec(f.autostart), std::nullopt);
    EXPECT_FALSE(f.isEnable(launch));
}

// What another program, an earlier version or the user left, and whether an
// update to "on" then rewrites the entry.
TEST(AutoLaunch, WhatCountsAsEnabled) {
    // arrange runs after a complete enable, so each row describes one departure from that state,
    // and enabled is what isEnable must then answer.
    struct Row {
        const char *name;
        std::function<void(LaunchFixture &)> arrange;
        bool enabled;
    };
    const auto approve = [](LaunchFixture &f, QByteArray value) {
        ASSERT_TRUE(f.registry->writeBinary(AutoLaunch::kApprovedKey, AutoLaunch::kValueName, value));
    };
    const Row rows[] = {
        {"as written", [](LaunchFixture &) {}, true},
        {"executable moved",
         [](LaunchFixture &f) { ASSERT_TRUE(f.launch(u"/old/place/PelkoClient"_s).writeEnabled()); }, false},
        {"old unquoted command",
         [](LaunchFixture &f) {
             // The path contains a space, so this text differs from the expected command only by
             // its missing quotes, and that alone must count as off.
             ASSERT_TRUE(f.registry->writeString(AutoLaunch::kRunKey, AutoLaunch::kValueName,
                                                 u"/opt/Pelko VPN/PelkoClient --auto-start"_s));
         },
         false},
        {"approval turned off (odd first byte)", [&](LaunchFixture &f) { approve(f, QByteArray(12, '\x03')); }, false},
        {"approval of one byte counts as allowed", [&](LaunchFixture &f) { approve(f, QByteArray(1, '\x03')); }, true},
        {"approval absent",
         [](LaunchFixture &f) {
             ASSERT_TRUE(f.registry->deleteValue(AutoLaunch::kApprovedKey, AutoLaunch::kValueName));
         },
         true},
        {"autostart entry hidden by the desktop",
         [](LaunchFixture &f) {
             // The registry values stay as they were, so this row shows that the autostart file
             // alone can turn the answer to off.
             QFile file(f.autostart + u"/pelkoclient.desktop"_s);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("Hidden=true\n");
         },
         false},
        {"autostart entry removed", [](LaunchFixture &f) { ASSERT_TRUE(DesktopEntry::removeAutostart(f.autostart)); },
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row gives it its own folder, so nothing one row arranged reaches
        // the next.
        LaunchFixture f;
        const AutoLaunch launch = f.launch();
        ASSERT_TRUE(launch.writeEnabled());
        row.arrange(f);
        EXPECT_EQ(f.isEnable(launch), row.enabled);
        f.update(launch, true);
        EXPECT_TRUE(f.isEnable(launch));
        EXPECT_EQ(f.run(), launch.runCommand());
        // Only rows that read as off must have had their approval rewritten. A row already on is
        // left alone: the one-byte approval may still hold 3, and the absent one may still be
        // missing, where approved() has no value to return.
        if (!row.enabled) {
            EXPECT_EQ(f.approved().at(0), '\x02');
        }
    }
}

// Counts what reaches the stored hive.
class CountingRegistry final : public Registry {
public:
    // Shares the wrapped registry with the fixture, so reads through either see the same stored
    // values.
    explicit CountingRegistry(std::shared_ptr<Registry> inner) : _inner(std::move(inner)) {}
    int writes = 0;
    Result<quint32, RegistryError> readDword(const QString &k, const QString &v) const override {
        return _inner->readDword(k, v);
    }
    Result<void, RegistryError> writeDword(const QString &k, const QString &v, quint32 x) override {
        // Counted before the call is passed on, so a write that fails counts too.
        ++writes;
        return _inner->writeDword(k, v, x);
    }
    Result<QString, RegistryError> readString(const QString &k, const QString &v) const override {
        return _inner->readString(k, v);
    }
    Result<void, RegistryError> writeString(const QString &k, const QString &v, const QString &x) override {
        ++writes;
        return _inner->writeString(k, v, x);
    }
    Result<QByteArray, RegistryError> readBinary(const QString &k, const QString &v) const override {
        return _inner->readBinary(k, v);
    }
    Result<void, RegistryError> writeBinary(const QString &k, const QString &v, const QByteArray &x) override {
        ++writes;
        return _inner->writeBinary(k, v, x);
    }
    Result<void, RegistryError> deleteValue(const QString &k, const QString &v) override {
        // A deletion counts as a write, so a needless disable would show up in the total.
        ++writes;
        return _inner->deleteValue(k, v);
    }
    Result<void, RegistryError> writeValues(const QList<RegistryWrite> &w) override {
        // A batch counts once, however many values it carries.
        ++writes;
        return _inner->writeValues(w);
    }

private:
    std::shared_ptr<Registry> _inner;
};

TEST(AutoLaunch, AnUpdateToTheStateInForceWritesNothing) {
    LaunchFixture f;
    auto counting = std::make_shared<CountingRegistry>(f.registry);
    const AutoLaunch launch({counting, kExe, f.autostart});
    // Nothing is stored yet, so the state is already off and the count stays 0. Turning it on then
    // makes two changing calls, and asking for on again must leave the total at 2.
    f.update(launch, false);
    EXPECT_EQ(counting->writes, 0);
    f.update(launch, true);
    EXPECT_EQ(counting->writes, 2);
    f.update(launch, true);
    EXPECT_EQ(counting->writes, 2);
}

TEST(AutoLaunch, AnUnreadableRegistryIsReportedAsOff) {
    LaunchFixture f;
    // Replaces the file after the fixture has made its registry but before the first read through
    // AutoLaunch.
    f.dir.write("registry.json", "not json");
    const AutoLaunch launch = f.launch();
    EXPECT_FALSE(f.isEnable(launch));
    auto enabling = launch.enable();
    EXPECT_FALSE(awaitTask(enabling));
    // A failed enable must leave the file exactly as found, so content that could not be parsed is
    // not overwritten with a fresh registry.
    EXPECT_EQ(f.dir.read("registry.json"), "not json");
}

}  // namespace
