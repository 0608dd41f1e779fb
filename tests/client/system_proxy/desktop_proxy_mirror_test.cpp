// The desktop mirror over a recorded desktop: what it sets, what it puts back,
// and that a desktop changed meanwhile is left alone.

#include "platform/desktop_proxy_mirror.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace Qt::StringLiterals;

namespace {

// gsettings or kreadconfig/kwriteconfig over an in-memory store.
class FakeDesktop final : public CommandRunner {
public:
    // Gives an engaged result for every command, an unknown one included, so no test here sees a
    // run answered with nullopt.
    std::optional<QString> run(const QStringList &argv) override {
        calls.push_back(argv);
        const QString tool = argv.value(0);
        // The store's key is schema and key joined by a blank, the same for get and set. A key
        // never set reads as '' in quotes, and the line end is added as a command line tool prints
        // it.
        if (tool == u"gsettings"_s && argv.size() == 4 && argv[1] == u"get"_s)
            return store.value(argv[2] + u' ' + argv[3], u"''"_s) + u'\n';
        if (tool == u"gsettings"_s && argv.size() == 5 && argv[1] == u"set"_s) {
            store[argv[2] + u' ' + argv[3]] = argv[4];
            return QString();
        }
        // The key sits at index 6 for reading and writing alike, so both meet on the same entry.
        // An absent key reads as an empty line.
        if (tool == u"kreadconfig5"_s) return store.value(argv.value(6)) + u'\n';
        if (tool == u"kwriteconfig5"_s) {
            if (argv.value(7) == u"--delete"_s) store.remove(argv.value(6));
            else store[argv.value(6)] = argv.value(7);
            return QString();
        }
        return QString();
    }
    QMap<QString, QString> store;
    // Reads and writes in the order they ran; the check that the mode comes last rests on it.
    QList<QStringList> calls;
};

TEST(DesktopProxyMirror, GnomeSetsAndPutsBackWhatItReplaced) {
    auto desktop = std::make_shared<FakeDesktop>();
    // Values are kept as gsettings prints them: strings with their quotes, numbers bare.
    desktop->store = {{u"org.gnome.system.proxy mode"_s, u"'auto'"_s},
                      {u"org.gnome.system.proxy.http host"_s, u"'proxy.corp'"_s},
                      {u"org.gnome.system.proxy.http port"_s, u"8080"_s}};
    const auto before = desktop->store;
    auto mirror = DesktopProxyMirror::gnome(desktop);
    const QString snapshot = mirror->apply(7890, {u"*.lan"_s, u"it's"_s}, std::nullopt);
    EXPECT_EQ(desktop->store[u"org.gnome.system.proxy mode"_s], u"'manual'"_s);
    EXPECT_EQ(desktop->store[u"org.gnome.system.proxy.socks port"_s], u"7890"_s);
    EXPECT_EQ(desktop->store[u"org.gnome.system.proxy ignore-hosts"_s],
              u"['localhost', '127.0.0.0/8', '::1', '*.lan', 'it\\'s']"_s);
    // The mode is switched last, once everything it uses is in place.
    EXPECT_EQ(desktop->calls.back().mid(2, 2), (QStringList{u"org.gnome.system.proxy"_s, u"mode"_s}));
    // Applied again: the first snapshot is kept, not the client's own setting.
    EXPECT_EQ(mirror->apply(7890, {}, snapshot), snapshot);

    mirror->release(7890, snapshot);
    // Only the keys set beforehand are compared, as the store also holds what the mirror added.
    for (auto it = before.begin(); it != before.end(); ++it) EXPECT_EQ(desktop->store[it.key()], it.value());
    // A missing entry would give a null string here, so this proves that '' was written back over
    // the client's host.
    EXPECT_EQ(desktop->store[u"org.gnome.system.proxy.socks host"_s], u"''"_s);
}

TEST(DesktopProxyMirror, AChangedDesktopIsLeftAlone) {
    auto desktop = std::make_shared<FakeDesktop>();
    auto mirror = DesktopProxyMirror::gnome(desktop);
    const QString snapshot = mirror->apply(7890, {}, std::nullopt);
    // One differing value is enough: the mode and the other entries still stand as apply left
    // them.
    desktop->store[u"org.gnome.system.proxy.http port"_s] = u"3128"_s;
    const auto changed = desktop->store;
    mirror->release(7890, snapshot);
    EXPECT_EQ(desktop->store, changed);
}

TEST(DesktopProxyMirror, KdeWritesKioslavercAndRemovesWhatWasAbsent) {
    auto desktop = std::make_shared<FakeDesktop>();
    desktop->store = {{u"ProxyType"_s, u"0"_s}};
    // The tool names must match those the fake knows; others would get an empty answer and store
    // nothing.
    auto mirror = DesktopProxyMirror::kde(desktop, u"kreadconfig5"_s, u"kwriteconfig5"_s);
    const QString snapshot = mirror->apply(7890, {u"*.lan"_s}, std::nullopt);
    EXPECT_EQ(desktop->store[u"ProxyType"_s], u"1"_s);
    EXPECT_EQ(desktop->store[u"httpProxy"_s], u"http://127.0.0.1 7890"_s);
    EXPECT_EQ(desktop->store[u"NoProxyFor"_s], u"localhost,127.0.0.1,*.lan"_s);
    mirror->release(7890, snapshot);
    // The whole map is compared, so a key written back empty instead of deleted would fail.
    EXPECT_EQ(desktop->store, (QMap<QString, QString>{{u"ProxyType"_s, u"0"_s}}));
}

TEST(DesktopProxyMirror, OffWhenTheEnvironmentSaysSo) {
    qputenv("PELKO_DESKTOP_PROXY", "off");
    EXPECT_EQ(DesktopProxyMirror::forThisDesktop(std::make_shared<FakeDesktop>()), nullptr);
    // The environment belongs to the whole process, so later tests would inherit the switch. The
    // check above is an EXPECT, which lets this line run even when it fails.
    qunsetenv("PELKO_DESKTOP_PROXY");
}

}  // namespace
