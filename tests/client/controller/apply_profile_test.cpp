// A profile applied end to end against the stand-in engine: the file the
// engine parses, the digest the scheduler binds to, the gateway's direct
// rules, the user script (also one that never ends) and the identity bindings
// it drops, the stages of a failed apply and the serial chain.

#include "common/app_path.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "controller_fixture.h"
#include "manager/scheduler/scheduler_identity.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString sha256(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QStringList names(const QList<Group> &groups) {
    QStringList out;
    for (const Group &g : groups) out.push_back(g.name);
    return out;
}

// The rules of config.yaml as the engine reads them.
QStringList engineRules(ControllerFixture &f) {
    auto reading = f.service->getConfig(AppPath::instance().configFilePath());
    const Result<Json> config = f.run(std::move(reading));
    QStringList out;
    if (!config) return out;
    for (const Json &r : config->value("rule", Json::array()))
        out.push_back(QString::fromStdString(r.get<std::string>()));
    return out;
}

TEST(ApplyProfile, WritesTheConfigurationTheEngineParsesAndBindsItsDigest) {
    ControllerFixtureOptions options;
    options.directRules = {u"DOMAIN,gw.example.net,DIRECT"_s, u"DOMAIN-SUFFIX,example.com,Main"_s};
    ControllerFixture f(options);
    f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());

    const ProfileApplyResult r = f.run(SafeStartControllerExt::applyProfileCheckedSerial(f.ctl()));
    ASSERT_TRUE(r.ok) << r.toString().toStdString();
    EXPECT_EQ(r.stage, ProfileApplyStage::done);
    EXPECT_EQ(r.globalSync, GlobalSyncStatus::skippedNotGlobalMode);
    EXPECT_EQ(names(f.groups()), (QStringList{u"Main"_s, u"Other"_s, u"GLOBAL"_s}));
    EXPECT_EQ(r.groups, 3);

    // The digest of the bytes on disk is the client's and the engine's.
    const QByteArray written = fileBytes(AppPath::instance().configFilePath());
    ASSERT_FALSE(written.isEmpty());
    ASSERT_TRUE(f.shared.schedulerIdentity.appliedConfigSha256().has_value());
    EXPECT_EQ(*f.shared.schedulerIdentity.appliedConfigSha256(), sha256(written));
    const Result<QString> status = f.run(f.core->schedulerPolicy(Json{{"op", "status"}}));
    ASSERT_TRUE(status);
    EXPECT_EQ(Json::parse(status->toStdString()).value("config_sha256", ""), sha256(written).toStdString());

    // The direct rules go first, the one the profile already has only once.
    const QStringList rules = engineRules(f);
    ASSERT_GE(rules.size(), 3);
    EXPECT_EQ(rules.first(), u"DOMAIN,gw.example.net,DIRECT"_s);
    EXPECT_EQ(rules.count(u"DOMAIN-SUFFIX,example.com,Main"_s), 1);
    EXPECT_TRUE(f.logged(u"getProfile: injected 2 gateway DIRECT rules"_s));
    EXPECT_TRUE(f.logged(u"setupConfig result message: \"\""_s));
    EXPECT_EQ(f.global->lastAppliedSetupState->profileId, 1);

    // Applied again from the same profile: the rules are not doubled.
    const ProfileApplyResult again = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()));
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(engineRules(f).count(u"DOMAIN,gw.example.net,DIRECT"_s), 1);
}

TEST(ApplyProfile, UserScriptGetsTheConfigurationAsDataAndReplacesIt) {
    ControllerFixture f;
    // A name that would end the program text if the configuration were spliced into it.
    const std::string spliced = R"(q"}); throw new Error("spliced"); ({")";
    std::string yaml = standardProfile();
    yaml.replace(yaml.find("\"C\""), 3, "'" + spliced + "'");
    yaml.replace(yaml.find("[A, B, C]"), 9, "[A, B, '" + spliced + "']");
    f.addScript(7, uR"(function main(config) {
  config.rules = ["DOMAIN,script.example," + (typeof config["proxy-providers"] === "object" ? "DIRECT" : "REJECT"),
                  "MATCH,Main"];
  return config;
})"_s);
    Profile p = f.addProfile(1, yaml);
    p.overwriteType = OverwriteType::script;
    p.scriptId = 7;
    f.c().profiles.put(p);
    ASSERT_TRUE(f.startEngine());

    const ProfileApplyResult r = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()));
    ASSERT_TRUE(r.ok) << r.toString().toStdString();
    // proxy-providers was added empty for the script; the script's rules replaced the profile's.
    EXPECT_EQ(engineRules(f), (QStringList{u"DOMAIN,script.example,DIRECT"_s, u"MATCH,Main"_s}));
    const QList<Group> groups = f.groups();
    const auto main = std::find_if(groups.begin(), groups.end(), [](const Group &g) { return g.name == u"Main"_s; });
    ASSERT_NE(main, groups.end());
    EXPECT_EQ(main->all.last().name, QString::fromStdString(spliced));
}

// The standard profile under an identity header that binds A, B and C.
std::string profileWithManifest() {
    const std::string yaml = standardProfile();
    Json bindings = Json::array();
    for (const char *proxy : {"A", "B", "C"})
        bindings.push_back({{"proxy", proxy}, {"node_id", std::string(32, *proxy == 'A' ? 'a' : 'b')}});
    const Json payload = {{"v", 2},
                          {"registry_revision", 1},
                          {"observed_at", 1},
                          {"content_sha256", sha256(QByteArray::fromStdString(yaml)).toStdString()},
                          {"bindings", bindings}};
    return SchedulerIdentityManifest::headerPrefix().toStdString() +
           QByteArray::fromStdString(payload.dump()).toBase64().toStdString() + "\n" + yaml;
}

QStringList boundProxies(ControllerFixture &f) {
    QStringList out;
    if (const auto &m = f.shared.schedulerIdentity.manifest())
        for (const auto &binding : m->bindings) out.push_back(binding.first);
    return out;
}

// The bindings are checked against the engine's reading of the subscription
// as it was before the user script ran: the proxy the script changed loses
// its binding, the others keep theirs.
TEST(ApplyProfile, ProxyChangedByTheUserScriptLosesItsBinding) {
    ControllerFixture f;
    Profile p = f.addProfile(1, profileWithManifest());
    ASSERT_TRUE(f.startEngine());
    const ProfileApplyResult plain = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()));
    ASSERT_TRUE(plain.ok) << plain.toString().toStdString();
    EXPECT_EQ(boundProxies(f), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

    f.addScript(7, uR"(function main(config) {
  config.proxies[1].port = 2;
  return config;
})"_s);
    p.overwriteType = OverwriteType::script;
    p.scriptId = 7;
    f.c().profiles.put(p);
    const ProfileApplyResult scripted = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()));
    ASSERT_TRUE(scripted.ok) << scripted.toString().toStdString();
    EXPECT_EQ(boundProxies(f), (QStringList{u"A"_s, u"C"_s}));
}

TEST(ApplyProfile, ScriptThatNeverEndsFailsTheApplyAndTheClientStaysResponsive) {
    ControllerFixture f;
    f.global->scriptTimeLimit = 300ms;
    f.addScript(7, u"function main(config) { for (;;) {} }"_s);
    Profile p = f.addProfile(1, standardProfile());
    p.overwriteType = OverwriteType::script;
    p.scriptId = 7;
    f.c().profiles.put(p);
    ASSERT_TRUE(f.startEngine());
    QFile::remove(AppPath::instance().configFilePath());

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    // The script's limit, not the wall clock, ends it: the error says so.
    const ProfileApplyResult r = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()), 10s);
    EXPECT_GE(ticks, 5) << "the event loop stood still while the script ran";
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.stage, ProfileApplyStage::setupConfig);
    EXPECT_TRUE(r.error.contains(u"ran longer than"_s)) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(AppPath::instance().configFilePath()));
    EXPECT_TRUE(f.logged(u"[safe-start] applyProfileChecked failed at setupConfig: script stopped"_s));
}

TEST(ApplyProfile, FailuresCarryTheirStageAndTheSerialChainGoesOn) {
    ControllerFixture f;
    // A provider file outside the home folder: the engine refuses the set-up.
    std::string yaml = standardProfile();
    yaml += "proxy-providers:\n  far: {type: file, path: /etc/hostname}\n";
    f.addProfile(1, yaml);
    ASSERT_TRUE(f.startEngine());

    auto first = SafeStartControllerExt::applyProfileCheckedSerial(f.ctl());
    auto second = SafeStartControllerExt::applyProfileCheckedSerial(f.ctl());
    const ProfileApplyResult failed = f.run(std::move(first));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.stage, ProfileApplyStage::setupConfig);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_FALSE(f.shared.schedulerIdentity.appliedConfigSha256().has_value()) << "a refused set-up commits nothing";
    const ProfileApplyResult next = f.run(std::move(second));
    EXPECT_EQ(next.stage, ProfileApplyStage::setupConfig) << "the second link ran after the first failed";
    EXPECT_TRUE(f.shared.applyChain.isIdle());
}

TEST(ApplyProfile, NoGroupsAfterTheSetUpIsAFailureOfItsOwn) {
    ControllerFixture f(ControllerFixtureOptions::engineControl(Json{{"groupsHiddenFor", 1000}}, true));
    f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    const ProfileApplyResult r = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.stage, ProfileApplyStage::groups);
    EXPECT_EQ(r.error, u"core returned no proxy group"_s);
    EXPECT_EQ(r.groups, 0);
}

TEST(ApplyProfile, UnforcedApplyRunsOnlyWhenTheSetUpStateChanged) {
    ControllerFixture f;
    f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    // Before any set-up nothing is applied without force.
    f.run(SetupControllerExt::applyProfile(f.ctl()));
    EXPECT_TRUE(f.traced(u"setupConfig"_s).isEmpty());

    f.run(SetupControllerExt::applyProfile(f.ctl(), true));
    EXPECT_EQ(f.traced(u"setupConfig"_s).size(), 1);
    f.run(SetupControllerExt::applyProfile(f.ctl()));
    EXPECT_EQ(f.traced(u"setupConfig"_s).size(), 1) << "same set-up state, nothing to do";

    f.c().config.overrideDnsProvider.set(true);
    EXPECT_TRUE(f.run(SetupControllerExt::needSetup(f.ctl())));
    f.run(SetupControllerExt::applyProfile(f.ctl()));
    EXPECT_EQ(f.traced(u"setupConfig"_s).size(), 2);
}

}  // namespace
