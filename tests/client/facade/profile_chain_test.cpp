// A profile on its whole way into the stand-in engine, through the client's
// own code at every step: the engine's reading of the profile (getConfig), the
// configuration build, the YAML writer, config.yaml, setupConfig, and the
// groups read back (getProxies and the group building).

#include "common/app_path.h"
#include "common/task/engine/encode_yaml_task.h"
#include "common/task/engine/make_real_profile_task.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "models/clash_config/tun_ext.h"
#include "support/event_loop.h"
#include "support/scripted_engine.h"
#include "support/free_port.h"
#include "support/temp_home.h"
#include "support/qt_tree_path.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The parent directory is the path without its last part: "/a/b/c.yaml" gives "/a/b". The file is
// closed, and so flushed, when f goes out of scope, before the engine is asked to read it. A
// failed ASSERT leaves only this helper, and the caller goes on.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

template <class T>
T take(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

constexpr qint64 profileId = 7;
const char *poolUrl = "https://sub.example/pool?token=1";

// Keys a YAML writer could get wrong, values whose type must survive, a
// provider the build relocates, and rules the user's added rules go before.
std::string profileText() {
    // The raw string is split so that poolUrl can be put in. The test hashes the same constant to
    // find the provider's file, so the two cannot drift apart.
    return std::string(R"(mixed-port: 1
mode: global
proxies:
  - {name: "A", type: ss, server: 192.0.2.1, port: 1, cipher: aes-128-gcm, password: x}
  - {name: "yes", type: ss, server: 192.0.2.2, port: 1, cipher: aes-128-gcm, password: "#x: y"}
  - {name: "HK: 01 #a", type: ss, server: 192.0.2.3, port: 1, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: "Main", type: select, proxies: [A, "yes", "HK: 01 #a", pool-group]}
  - {name: "pool-group", type: select, use: [pool], proxies: [DIRECT]}
proxy-providers:
  pool: {type: http, url: ")") +
           poolUrl + R"(", interval: 3600, path: ./elsewhere.yaml}
dns:
  enable: true
  nameserver: [1.1.1.1]
  nameserver-policy:
    "+.lan": 192.168.1.1
    "geosite:cn": [223.5.5.5]
sniffer:
  enable: true
  sniff:
    HTTP: {ports: [80, 8080-8880]}
x-keys:
  1.2.3.4: a
  8080-8880: b
  2001:db8::1: c
  "443": d
  "yes": e
  "a: b": f
  "x #y": g
  "": h
rules:
  - DOMAIN-SUFFIX,example.com,A
  - MATCH,Main
)";
}

class ProfileChain : public ::testing::Test {
protected:
    ProfileChain() {
        CoreServiceOptions o;
        o.corePath = pelko::testing::qTreePath(ENGINE_PATH);
        o.helperPort = 1;
        service = std::make_unique<CoreService>(o);
        CoreControllerOptions c;
        c.assetRoot = pelko::testing::qTreePath(PELKO_ASSET_ROOT);
        controller = std::make_unique<CoreController>(*service, c);  // the standard group building
    }
    // Waits until the controller has finished destroy() before the members go. The controller is
    // declared after the service it refers to and is therefore released before it.
    ~ProfileChain() override { QCoro::waitFor(controller->destroy()); }

    // The user's side of the build: settings laid over the profile's own. Port and mode
    // deliberately differ from the profile's 1 and global, so the result shows which side won.
    MakeRealProfileState buildInput(Json raw) const {
        MakeRealProfileState st;
        st.profilesPath = AppPath::instance().profilesPath();
        st.profileId = profileId;
        st.rawConfig = std::move(raw);
        ClashConfig patch = defaultPatchClashConfig();
        patch.mixedPort = mixedPort;
        patch.mode = Mode::rule;
        patch.tun = TunExt::getRealTun(patch.tun, RouteMode::config);
        patch.hosts = StringPairs{{QStringLiteral("router.lan"), QStringLiteral("10.0.0.1; 10.0.0.2")}};
        st.realPatchConfig = patch;
        st.appendSystemDns = true;
        // The target MATCH is not a proxy in the profile. The build replaces it with the target of
        // the profile's own MATCH rule, which is why Main is expected below.
        st.addedRules = QList<Rule>{Rule{1, QStringLiteral("DOMAIN,example.org,MATCH"), std::nullopt}};
        st.defaultUA = QStringLiteral("pelko/test");
        return st;
    }

    pelko::testing::TempHome home;
    // A free port is picked for each test object, so the listener does not depend on a fixed
    // number being unused.
    int mixedPort = pelko::testing::freeLoopbackPort();
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> controller;
};

TEST_F(ProfileChain, AProfileIsBuiltWrittenAndSetUpInTheEngine) {
    // The engine has to be started and initialised before it can be asked to read a profile.
    ASSERT_EQ(take(controller->preload()), Result<QString>::success(QString()));
    ASSERT_TRUE(take(controller->init(3)));
    AppPath &paths = AppPath::instance();
    writeFile(paths.getProfilePath(QString::number(profileId)), QByteArray::fromStdString(profileText()));
    // Where the build puts an http provider's file: the engine must find it there.
    const QString poolPath = paths.getProvidersDirPath(QString::number(profileId)) + QStringLiteral("/proxies/") +
                             QString::fromLatin1(QCryptographicHash::hash(poolUrl, QCryptographicHash::Md5).toHex());
    // Three entries, so that the count read back at the end shows that this very file was loaded.
    writeFile(poolPath, "proxies:\n  - {name: p1}\n  - {name: p2}\n  - {name: p3}\n");

    const auto raw = take(controller->getConfig(profileId));
    ASSERT_TRUE(raw) << raw.message.toStdString();
    auto built = take(makeRealProfileTask(buildInput(*raw)));
    ASSERT_TRUE(built) << built.message.toStdString();
    const auto yaml = take(encodeYamlTask(*built));
    ASSERT_TRUE(yaml) << yaml.message.toStdString();
    // Written before the engine is asked for it: getConfig and setupConfig both work from this
    // file on disk.
    writeFile(paths.configFilePath(), yaml->toUtf8());

    // The engine reads back exactly the configuration the build made: every
    // key, value and type survived the writer.
    const auto read = take(service->getConfig(paths.configFilePath()));
    ASSERT_TRUE(read) << read.message.toStdString();
    Json engineView = Json::object();
    // The service is asked directly here, without the facade's renaming, so the engine's "rule"
    // has to become "rules" before the two objects can be compared.
    for (auto it = read->begin(); it != read->end(); ++it) engineView[it.key() == "rule" ? "rules" : it.key()] = *it;
    EXPECT_EQ(engineView, *built) << yaml->toStdString();
    // The added rule stands before the profile's own. Rules are tried in order, so behind
    // "MATCH,Main" it could not take effect.
    EXPECT_EQ((*built)["rules"][0], "DOMAIN,example.org,Main");
    // The profile's own path, ./elsewhere.yaml, has been replaced by the place where the test put
    // the file.
    EXPECT_EQ((*built)["proxy-providers"]["pool"]["path"], poolPath.toStdString());
    // All eight keys, the empty one included, are still separate entries; none was dropped or
    // merged with another.
    EXPECT_EQ((*built)["x-keys"].size(), 8u);

    const QString testUrl = QStringLiteral("http://127.0.0.1:1/");
    // The selected name contains a colon and a hash, so it is found again only if quoting worked
    // on the whole way.
    const SelectedMap selected{{QStringLiteral("Main"), QStringLiteral("HK: 01 #a")}};
    ASSERT_EQ(take(controller->setupConfig(SetupParams{selected, testUrl})), QString());

    const auto groups = take(controller->getProxiesGroups(testUrl, {}, selected, ProxiesSortType::none));
    const auto main = std::find_if(groups.begin(), groups.end(), [](const Group &g) { return g.name == u"Main"; });
    // Guards the dereferences below, as find_if gives end() when there is no such group.
    ASSERT_NE(main, groups.end());
    EXPECT_EQ(main->now, QStringLiteral("HK: 01 #a"));
    QStringList members;
    for (const auto &p : main->all) members.push_back(p.name);
    // The members keep the order of the profile, and the nested group is listed by its name, not
    // replaced by its own members.
    EXPECT_EQ(members, (QStringList{QStringLiteral("A"), QStringLiteral("yes"), QStringLiteral("HK: 01 #a"),
                                    QStringLiteral("pool-group")}));
    const auto pool = take(controller->getExternalProvider(QStringLiteral("pool")));
    ASSERT_TRUE(pool);
    // Matches the three entries written to poolPath, so the engine did load the provider from the
    // relocated file.
    EXPECT_EQ(pool->count, 3);

    // The patch's port, not the profile's, is where the engine listens.
    ASSERT_TRUE(take(controller->startListener()));
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(mixedPort));
    // connectToHost returns before the connection stands, so the event loop has to turn until the
    // socket reports it.
    EXPECT_TRUE(spinUntil([&] { return probe.state() == QAbstractSocket::ConnectedState; }));
    EXPECT_TRUE(take(controller->stopListener()));
}

}  // namespace
