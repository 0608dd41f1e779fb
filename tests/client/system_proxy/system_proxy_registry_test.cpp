// The client's claim on the registry's system proxy: what it replaces comes
// back exactly, and a setting that is not its own is never touched.

#include "platform/file_registry.h"
#include "proxy_fixture.h"
#include "platform/system_proxy_registry.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// The two test settings that set() writes and now() reads back live under this key. The claim's
// own record sits elsewhere, under SystemProxyRegistry::claimKey().
const QString kKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s;

// One registry per test, kept in a file of its own temporary folder, so no test sees the values of
// another. The order of the members matters: registry takes its path from dir and proxy is built
// on registry, and members are built in the order they are declared.
struct Hive {
    pelko::testing::TempDir dir;
    FileRegistry registry{QString::fromStdString((dir / "registry.json").string())};
    SystemProxyRegistry proxy{registry};

    // Writes all three values in one call, so the registry afterwards equals s and nothing of an
    // earlier setting stays behind. An empty optional becomes std::monostate, which removes the
    // value: set() with no proxyOverride after a claim deletes the list the claim wrote. A failed
    // ASSERT here leaves only this helper, while the calling test runs on.
    void set(const InternetSettings &s) {
        QList<RegistryWrite> w;
        w.push_back(s.proxyEnable ? RegistryWrite{kKey, u"ProxyEnable"_s, *s.proxyEnable}
                                  : RegistryWrite{kKey, u"ProxyEnable"_s, std::monostate{}});
        w.push_back(s.proxyServer ? RegistryWrite{kKey, u"ProxyServer"_s, *s.proxyServer}
                                  : RegistryWrite{kKey, u"ProxyServer"_s, std::monostate{}});
        w.push_back(s.proxyOverride ? RegistryWrite{kKey, u"ProxyOverride"_s, *s.proxyOverride}
                                    : RegistryWrite{kKey, u"ProxyOverride"_s, std::monostate{}});
        ASSERT_TRUE(registry.writeValues(w).ok());
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result. A failed read is
    // reported and gives empty settings, so the error is not dereferenced.
    InternetSettings now() const {
        const auto s = readInternetSettings(registry);
        EXPECT_TRUE(s.ok());
        return s ? *s : InternetSettings{};
    }
};

// All three values are present and differ from what claim() writes, so a field that release()
// failed to restore shows up in the comparison.
const InternetSettings kCompany{1u, u"proxy.corp.example:8080"_s, u"*.corp.example;<local>"_s};

TEST(SystemProxyRegistry, ACompanyProxySurvivesLaunchConnectAndDisconnect) {
    Hive h;
    h.set(kCompany);
    // Launch: the client starts stopped and lets go of a proxy it never set.
    EXPECT_EQ(h.proxy.release().value(), ProxyRelease::notOwn);
    EXPECT_EQ(h.now(), kCompany);

    // claim() returns the settings it wrote: enabled, the loopback address with the port, and the
    // bypass list joined with semicolons.
    const auto set = h.proxy.claim(7890, {u"localhost"_s, u"*.lan"_s});
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(*set, (InternetSettings{1u, u"127.0.0.1:7890"_s, u"localhost;*.lan"_s}));
    EXPECT_TRUE(h.proxy.state()->isClients());
    // A second claim (the guard's reclaim) keeps the first memory.
    ASSERT_TRUE(h.proxy.claim(7890, {u"localhost"_s}).ok());

    EXPECT_EQ(h.proxy.release().value(), ProxyRelease::restored);
    EXPECT_EQ(h.now(), kCompany);
    // A release that restores also drops the record, so the remembered settings cannot be put back
    // a second time.
    EXPECT_FALSE(h.proxy.state()->claimedServer);
}

// The hive starts with none of the three values. Restoring must remove them again: a 0 or an empty
// string in their place would not equal InternetSettings{}, whose fields are empty optionals.
TEST(SystemProxyRegistry, AbsentValuesComeBackAbsent) {
    Hive h;
    ASSERT_TRUE(h.proxy.claim(7890, {}).ok());
    EXPECT_EQ(h.now().enable(), 1u);
    EXPECT_EQ(h.proxy.release().value(), ProxyRelease::restored);
    EXPECT_EQ(h.now(), InternetSettings{});
}

TEST(SystemProxyRegistry, ASettingChangedMeanwhileIsLeftAloneAndTheClaimForgotten) {
    Hive h;
    h.set(kCompany);
    ASSERT_TRUE(h.proxy.claim(7890, {}).ok());
    const InternetSettings user{1u, u"10.0.0.1:3128"_s, std::nullopt};
    h.set(user);
    EXPECT_EQ(h.proxy.release().value(), ProxyRelease::notOwn);
    EXPECT_EQ(h.now(), user);
    // Turned off by the user: also not the client's any more.
    ASSERT_TRUE(h.proxy.claim(7890, {}).ok());
    // The server is still the claimed one and only the switch is off. A matching address alone
    // therefore does not make the setting the client's; it must be enabled too.
    h.set(InternetSettings{0u, u"127.0.0.1:7890"_s, std::nullopt});
    EXPECT_EQ(h.proxy.release().value(), ProxyRelease::notOwn);
    EXPECT_EQ(h.now().enable(), 0u);
    // The record goes even though nothing was restored; otherwise a later release could bring back
    // settings the user has already replaced.
    EXPECT_FALSE(h.proxy.state()->claimedServer);
}

// The counterpart of the second claim in the first test: there the setting found was the client's
// own and the old memory stayed, here it is another program's and takes the place of kCompany.
TEST(SystemProxyRegistry, AReclaimRemembersWhatItOverwrites) {
    Hive h;
    h.set(kCompany);
    ASSERT_TRUE(h.proxy.claim(7890, {}).ok());
    // Also a loopback address, but with another port than the claimed 7890, so it counts as
    // foreign and is worth remembering.
    const InternetSettings other{1u, u"127.0.0.1:9999"_s, u"<local>"_s};
    h.set(other);
    ASSERT_TRUE(h.proxy.claim(7890, {}).ok());
    EXPECT_EQ(h.proxy.release().value(), ProxyRelease::restored);
    EXPECT_EQ(h.now(), other);
}

TEST(SystemProxyRegistry, ReleaseForAnotherPortLeavesTheClaim) {
    Hive h;
    ASSERT_TRUE(h.proxy.claim(7890, {}).ok());
    // A port that does not match ends in notOwn too, but keeps the record, unlike a setting
    // changed by someone else. The release for 7890 below depends on that record.
    EXPECT_EQ(h.proxy.release(7891).value(), ProxyRelease::notOwn);
    EXPECT_TRUE(h.proxy.state()->isClients());
    EXPECT_EQ(h.proxy.release(7890).value(), ProxyRelease::restored);
    // Nothing was set before the claim, so ProxyEnable is absent again, and enable() reads an
    // absent value as 0.
    EXPECT_EQ(h.now().enable(), 0u);
}

// The crash guard's release after its client ended: that client's claim
// wherever its port went; a claim that records no client only at the port
// the guard was given.
TEST(SystemProxyRegistry, TheGuardReleasesItsClientsClaimAtWhateverPort) {
    struct Case {
        const char *name;
        std::optional<qint64> claimedBy;  // none: a claim that records no owner
        int claimedPort;
        ProxyRelease expected;
    };
    const qint64 client = 4242;
    const int guardPort = 7890;
    const Case cases[] = {
        {"the client's claim, port moved", client, 7891, ProxyRelease::restored},
        {"the client's claim, same port", client, guardPort, ProxyRelease::restored},
        {"another client's claim", 4343, guardPort, ProxyRelease::notOwn},
        {"no owner recorded, same port", std::nullopt, guardPort, ProxyRelease::restored},
        {"no owner recorded, another port", std::nullopt, 7891, ProxyRelease::notOwn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Hive h;
        h.set(kCompany);
        // A claim is made with an owner in every case. For the cases without one, 1 only fills the
        // argument, and the Owner value is deleted from the claim right after.
        ASSERT_TRUE(h.proxy.claim(c.claimedPort, {}, c.claimedBy.value_or(1)).ok());
        if (!c.claimedBy) {
            const RegistryWrite noOwner{SystemProxyRegistry::claimKey(), u"Owner"_s, std::monostate{}};
            ASSERT_TRUE(h.registry.writeValues({noOwner}).ok());
        }
        // Checks the setup before the release: the owner must read back as given, or as empty once
        // the value is removed.
        EXPECT_EQ(h.proxy.claimOwner(), c.claimedBy);
        // With owner 4242 and guard port 7890, a claim by 4242 at 7891 is released because the
        // owner matches, while one by 4343 at 7890 stays although the port matches. The port
        // decides only when no owner is recorded.
        EXPECT_EQ(h.proxy.releaseFor(client, guardPort).value(), c.expected);
        if (c.expected == ProxyRelease::restored) {
            EXPECT_EQ(h.now(), kCompany);
            EXPECT_FALSE(h.proxy.claimOwner());
        } else {
            // A refused release must leave both the setting and its record in place, since the
            // claim may belong to a client that is still running.
            EXPECT_TRUE(h.proxy.state()->isClients());
        }
    }
}

TEST(SystemProxyRegistry, TheClientsOwnPortIsNeverRememberedAsTheUsers) {
    Hive h;
    // Left by a run that had no claim: restoring it would point at a dead port.
    h.set(InternetSettings{1u, u"127.0.0.1:7890"_s, std::nullopt});
    // Without a record the setting is not the client's, even though the address looks like its
    // own, so release() leaves it switched on.
    EXPECT_EQ(h.proxy.release().value(), ProxyRelease::notOwn);
    EXPECT_EQ(h.now().enable(), 1u);
    ASSERT_TRUE(h.proxy.claim(7890, {}).ok());
    EXPECT_EQ(h.proxy.release().value(), ProxyRelease::restored);
    // The claim found its own address already set and remembered it as switched off: ProxyEnable
    // goes from 1 to 0 while the server text stays.
    EXPECT_EQ(h.now(), (InternetSettings{0u, u"127.0.0.1:7890"_s, std::nullopt}));
}

TEST(SystemProxyRegistry, AnUnreadableHiveFailsEveryStep) {
    Hive h;
    // The file is damaged after the registry object was built, so the errors below show that the
    // file is read at the time of the call.
    h.dir.write("registry.json", "{ damaged");
    EXPECT_EQ(h.proxy.claim(7890, {}).error().kind, RegistryError::Kind::unreadable);
    EXPECT_EQ(h.proxy.release().error().kind, RegistryError::Kind::unreadable);
    EXPECT_EQ(h.proxy.state().error().kind, RegistryError::Kind::unreadable);

    // Here the file itself is readable, but ProxyEnable holds text instead of a number. That is
    // reported as wrongType and not taken for 1 or for an absent value.
    Hive typed;
    ASSERT_TRUE(typed.registry.writeString(kKey, u"ProxyEnable"_s, u"1"_s).ok());
    EXPECT_EQ(readInternetSettings(typed.registry).error().kind, RegistryError::Kind::wrongType);
}

TEST(FileRegistry, WriteValuesSetsAndRemovesInOneStep) {
    Hive h;
    ASSERT_TRUE(h.registry
                    .writeValues({RegistryWrite{kKey, u"A"_s, 1u}, RegistryWrite{kKey, u"B"_s, u"b"_s},
                                  RegistryWrite{kKey, u"D"_s, QByteArray("\x02\0\xff", 3)},
                                  RegistryWrite{u"Other"_s, u"C"_s, std::monostate{}}})
                    .ok());
    EXPECT_EQ(*h.registry.readDword(kKey, u"A"_s), 1u);
    // The length 3 is given because the bytes contain a zero; without it the literal would be cut
    // off after its first byte.
    EXPECT_EQ(*h.registry.readBinary(kKey, u"D"_s), QByteArray("\x02\0\xff", 3));
    // A batch changes only the values it names: A goes, while B under the same key is still there
    // below.
    ASSERT_TRUE(h.registry.writeValues({RegistryWrite{kKey, u"A"_s, std::monostate{}}}).ok());
    EXPECT_EQ(h.registry.readDword(kKey, u"A"_s).error().kind, RegistryError::Kind::notFound);
    EXPECT_EQ(*h.registry.readString(kKey, u"B"_s), u"b"_s);
    // Removing from a key that does not exist creates nothing.
    EXPECT_EQ(h.dir.read("registry.json").find("other"), std::string::npos);
}

}  // namespace
