// The runtime installing exclusions into the stand-in engine after a real
// profile apply: the digest of the written config.yaml binds the install, the
// engine confirms the runtime's core context, and a policy that stops being
// active withdraws the exclusions under a fresh context.

#include "controller/safe_start_controller_ext.h"
#include "manager/scheduler/scheduler_engine_ports.h"
#include "manager/scheduler/scheduler_runtime.h"
#include "manager/scheduler/scheduler_text.h"

#include "controller/controller_fixture.h"
#include "scheduler_fixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace schedfix;

namespace {

// Asks the engine itself, through the action the runtime also installs with, so the tests can
// compare what the runtime believes with what the engine holds. A failed call gives a null Json,
// on which the callers' at() throws and fails the test.
Json engineStatus(ControllerFixture &f) {
    const Result<QString> status = f.run(f.core->schedulerPolicy(Json{{"op", "status"}}));
    return status ? Json::parse(status->toStdString()) : Json();
}

TEST(SchedulerEngine, installsIntoTheEngineRunningTheAppliedConfiguration) {
    ControllerFixture f;
    f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    ASSERT_TRUE(f.run(SafeStartControllerExt::applyProfileCheckedSerial(f.ctl())).ok);
    const std::optional<QString> digest = f.shared.schedulerIdentity.appliedConfigSha256();
    ASSERT_TRUE(digest);

    const qint64 now = scheduler::wallSeconds();
    auto policy = SchedulerPolicyState::create(*SchedulerScope::fromJson(scope()));
    // Starts with no nodes because the next line replaces the list: node 0 is excluded and node 1
    // stays usable, so a blocked list naming both would be caught.
    Json p = activePolicy(now, 0);
    p["nodes"] = Json::array({excludedNode(0), node(1)});
    // Generation 0 is current only because invalidate() has not been called on this state; after
    // that it would be refused.
    ASSERT_TRUE(policy->ingest(p, 0));
    SchedulerIdentityManifest manifest;
    manifest.id = QString::fromStdString(hex64(1));
    // The policy speaks of node ids and the engine of proxy names, and these bindings are the
    // bridge: excluded node 0 belongs to A, which is why the install below blocks exactly A.
    manifest.bindings = {{u"A"_s, {QString::fromStdString(hex32(0)), std::nullopt}},
                         {u"B"_s, {QString::fromStdString(hex32(1)), std::nullopt}}};

    SchedulerRuntime runtime(schedulerEngineCallFor(*f.core), {});
    const SchedulerInstallResult installed = f.run(runtime.update(digest, u"ctx"_s, manifest, policy));
    ASSERT_TRUE(installed.ok) << installed.code.toStdString();
    EXPECT_EQ(installed.code, u"installed"_s);
    // Read before engineStatus(), which sends a schedulerPolicy call of its own that would become
    // the last entry. The payload travels as JSON text inside the member data, hence the second
    // parse.
    const QList<Json> sent = f.traced(u"schedulerPolicy"_s);
    ASSERT_FALSE(sent.isEmpty());
    const Json install = Json::parse(sent.last().at("data").get<std::string>());
    EXPECT_EQ(install.at("op"), "install");
    EXPECT_EQ(install.at("blocked"), Json::array({"A"}));
    EXPECT_EQ(QString::fromStdString(install.at("config_sha256")), *digest);
    Json status = engineStatus(f);
    EXPECT_EQ(QString::fromStdString(status.at("context")), *runtime.coreContext());
    EXPECT_EQ(status.at("revision"), 1);
    EXPECT_TRUE(runtime.ruleForProxy(u"A"_s)->hardExclude);

    // Revision 2 is needed: at the same revision a disabled policy may not follow an active one.
    ASSERT_TRUE(policy->ingest(inactivePolicy(now, "disabled", 2), 0));
    // Same digest, context name and manifest as before, so the policy's status is the one thing
    // that changed.
    const SchedulerInstallResult cleared = f.run(runtime.update(digest, u"ctx"_s, manifest, policy));
    EXPECT_EQ(cleared.code, u"context_confirmed"_s);
    EXPECT_EQ(runtime.status(), u"cleared"_s);
    status = engineStatus(f);
    EXPECT_EQ(QString::fromStdString(status.at("context")), *runtime.coreContext());
    EXPECT_EQ(status.at("revision"), 0);  // the new context carries no exclusions
    EXPECT_FALSE(runtime.ruleForProxy(u"A"_s));
}

// Each way the engine can fail the installer, and the result code it gives.
TEST(SchedulerEngine, installerResultForEachEngineFault) {
    ControllerFixture f;
    f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    ASSERT_TRUE(f.run(SafeStartControllerExt::applyProfileCheckedSerial(f.ctl())).ok);
    const std::optional<QString> digest = f.shared.schedulerIdentity.appliedConfigSha256();
    ASSERT_TRUE(digest);
    const qint64 now = scheduler::wallSeconds();
    auto policy = SchedulerPolicyState::create(*SchedulerScope::fromJson(scope()));
    Json p = activePolicy(now, 0);
    p["nodes"] = Json::array({excludedNode(0)});
    ASSERT_TRUE(policy->ingest(p, 0));
    SchedulerIdentityManifest manifest;
    manifest.id = QString::fromStdString(hex64(1));
    manifest.bindings = {{u"A"_s, {QString::fromStdString(hex32(0)), std::nullopt}}};

    struct Case {
        const char *fault;
        bool ok;
        const char *code;
    };
    // With silent:1 the second try learns that the first one took effect, which counts as success;
    // with silent:2 the outcome stays open. The code after refuse: comes back unchanged as the
    // result. The empty fault goes last and shows that a plain install still works after all the
    // others.
    const Case cases[] = {
        {"other_digest", false, "config_unconfirmed"},
        {"other_context", false, "context_unconfirmed"},
        {"silent:1", true, "already_installed"},  // the retry finds it installed
        {"silent:2", false, "commit_unknown"},
        {"wrong_revision", false, "ack_mismatch"},
        {"wrong_code", false, "ack_mismatch"},
        {"refuse:policy_expired", false, "policy_expired"},
        {"", true, "installed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        f.control(Json{{"schedulerPolicy", c.fault}});
        // A new runtime for each case, while engine, policy and manifest are shared, so a rule
        // installed in one case cannot answer for the next.
        SchedulerRuntime runtime(schedulerEngineCallFor(*f.core), {});
        const SchedulerInstallResult r =
            f.run(runtime.update(digest, u"ctx"_s, manifest, policy), std::chrono::seconds(20));
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.code, QString::fromLatin1(c.code));
        // The policy excludes A in every case, yet the runtime must offer the rule only once the
        // engine has confirmed the install.
        EXPECT_EQ(runtime.ruleForProxy(u"A"_s).has_value(), c.ok);
    }
}

}  // namespace
