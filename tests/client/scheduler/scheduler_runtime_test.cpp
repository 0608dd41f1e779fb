/*
 * Tests how a scheduling policy becomes a list of blocked nodes in the engine, first at the
 * installer, then at the runtime above it, and last through session, refresh, receipts and node
 * selection together. A fake engine takes the place of the real one: it keeps the state that bind
 * and install change, logs each request and can be told to misbehave. Its answers come after a
 * short sleep on the fake clock, so a task finishes only while a test moves that clock. Tests
 * therefore start a task, drive it to its end and then compare the result with the engine's log
 * and state.
 */
#include "common/completer.h"
#include "common/future_ext.h"
#include "manager/scheduler/scheduler_installer.h"
#include "manager/scheduler/scheduler_receipts.h"
#include "manager/scheduler/scheduler_refresh.h"
#include "manager/scheduler/scheduler_runtime.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/scheduler_session.h"
#include "manager/scheduler/scheduler_text.h"
#include "manager/scheduler/smart_select.h"

#include "scheduler_fixtures.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using namespace schedfix;
using pelko::testing::FakeClock;

namespace {

// The fake engine reports this digest by default and the tests pass the same one, so a mismatch
// occurs only where a case changes one side.
const QString kDigest = QString::fromStdString(hex64(0xc0ff));

// The engine's side of "schedulerPolicy" as the client relies on it, with the
// faults an engine shows: another configuration, silence, a wrong ack.
struct FakeEngine {
    QString configSha256 = kDigest;
    // Goes up by one with each accepted bind; a bind must name the current value.
    qint64 generation = 1;
    qint64 revision = 0;
    QString context = QString::fromStdString(hex32(0xdead));  // bound by an earlier run
    QStringList blocked;
    QList<Json> sent;
    // Faults.
    int silentInstalls = 0;  // installs answered with nothing
    int hungInstalls = 0;    // installs never answered
    bool statusThrows = false;
    // Replaces the revision in the install answer only; the engine has still taken the revision it
    // was sent.
    std::optional<qint64> ackRevision;
    std::optional<QString> refuseWith;

    // The returned lambda keeps a pointer to this object, so the engine must outlive whatever
    // holds the callable and must not be moved. The lambda is a coroutine that reads its capture
    // after suspending, so the callable itself also has to stay alive while a request is open.
    SchedulerCoreInstaller::EngineCall call() {
        return [this](Json op) -> QCoro::Task<std::optional<Json>> {
            // Logged before the wait, so requests that fail or are never answered still show up in
            // ops().
            sent.append(op);
            co_await sleepFor(1ms);
            const std::string kind = op.at("op");
            if (kind == "status") {
                if (statusThrows) throw std::runtime_error("link down");
                co_return ack(true, u"status"_s);
            }
            if (kind == "bind") {
                // A bind succeeds only if the caller knows both the running configuration and the
                // current generation, which is why the installer asks for status first.
                if (QString::fromStdString(op.at("config_sha256")) != configSha256 || op.at("generation") != generation)
                    co_return ack(false, u"stale_generation"_s);
                // The generation moves before the answer is built, so the reply carries the new
                // number that the following install has to use. Binding also empties the blocked
                // list.
                ++generation;
                context = QString::fromStdString(op.at("context"));
                blocked.clear();
                co_return ack(true, u"bound"_s);
            }
            if (hungInstalls > 0) {
                // Counted down before hanging, so with a count of 1 the repeated install gets
                // through.
                --hungInstalls;
                co_await Completer<bool>();  // never answers
            }
            if (silentInstalls > 0) {
                --silentInstalls;
                co_return std::nullopt;
            }
            // A refusal comes before any change, so the earlier list and revision stay in force.
            if (refuseWith) co_return ack(false, *refuseWith);
            blocked.clear();
            // The new list replaces the old one; nothing is merged.
            for (const Json &n : op.at("blocked")) blocked.append(QString::fromStdString(n));
            revision = op.at("revision");
            Json a = ack(true, u"installed"_s);
            if (ackRevision) a["revision"] = *ackRevision;
            co_return a;
        };
    }
    // Reports the state at the moment of the call, so a handler has to change its fields first and
    // build the answer afterwards.
    Json ack(bool ok, const QString &code) const {
        return Json{{"ok", ok},
                    {"code", code.toStdString()},
                    {"generation", generation},
                    {"revision", revision},
                    {"config_sha256", configSha256},
                    {"context", context}};
    }
    QStringList ops() const {
        QStringList out;
        for (const Json &op : sent) out.append(QString::fromStdString(op.at("op")));
        return out;
    }
};

// Moves time in steps of 1 ms, so that timers and the answers they lead to can follow one another.
// The limit of 20000 steps is 20 seconds of fake time, well above the 3-second reply timeout, and
// it ends a stuck task instead of looping forever.
template <class T>
T drive(FakeClock &clock, QCoro::Task<T> &task) {
    for (int i = 0; i < 20000 && !task.isReady(); ++i) clock.advance(1ms);
    return takeFinished(task);
}

// The same stepping for tasks without a result; one that does not finish is reported as a failure.
void driveVoid(FakeClock &clock, QCoro::Task<> &task) {
    for (int i = 0; i < 20000 && !task.isReady(); ++i) clock.advance(1ms);
    EXPECT_TRUE(task.isReady());
}

// The list ops is the exact sequence of requests the engine should have seen, so an extra retry
// fails a case just as a missing one does.
struct InstallCase {
    const char *name;
    std::function<void(FakeEngine &)> fault;
    QStringList blocked;
    SchedulerInstallResult expected;  // generation and context checked apart
    QStringList ops;
};

class InstallerTable : public ::testing::TestWithParam<InstallCase> {
protected:
    FakeClock clock;
    // Has to be declared before the installer, which is built from a callable pointing into it.
    FakeEngine engine;
    SchedulerCoreInstaller installer{engine.call()};
};

TEST_P(InstallerTable, installsOrSaysWhyNot) {
    const auto &c = GetParam();
    c.fault(engine);
    const QString context = QString::fromStdString(hex32(1));
    // Passing the installer's current generation marks the job as valid; a later invalidate()
    // would make it outdated.
    auto task = installer.install(c.blocked, kDigest, context, 1'800'000'000'000, installer.generation(), 4);
    SchedulerInstallResult r = drive(clock, task);
    EXPECT_EQ(r.code, c.expected.code);
    EXPECT_EQ(r.ok, c.expected.ok);
    EXPECT_EQ(engine.ops(), c.ops);
    if (r.ok) {
        EXPECT_EQ(r.context, context);
        // After a successful run both sides must agree on the generation, which the bind has
        // raised from 1 to 2.
        EXPECT_EQ(r.generation, engine.generation);
        EXPECT_EQ(engine.blocked, (QStringList{u"A"_s, u"B"_s}));           // sorted
        EXPECT_EQ(engine.sent.last().at("generation"), engine.generation);  // the bind reply's generation
    }
}

// The names n0, n1 and so on are all different, so a list of 513 is refused for its length and not
// for a repeat.
QStringList manyNames(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out.append(u"n"_s + QString::number(i));
    return out;
}

// Deliberately out of order, since the success check expects the engine to receive A before B.
const QStringList kBA{u"B"_s, u"A"_s};
const QStringList kBindInstall{u"status"_s, u"bind"_s, u"install"_s};

// A missing answer, whether empty or later than 3 seconds, leads to one more install; after a
// second silence the result is commit_unknown, because the engine may or may not have applied it.
// A refusal or a wrong acknowledgement is an answer and is not retried. A digest mismatch stops
// after status, before anything is changed, and invalid name lists stop before the first request.
INSTANTIATE_TEST_SUITE_P(
    Installer, InstallerTable,
    ::testing::Values(
        InstallCase{"bound_to_another_context", [](FakeEngine &) {}, kBA, {true, u"installed"_s}, kBindInstall},
        InstallCase{"other_config_digest",
                    [](FakeEngine &e) { e.configSha256 = QString::fromStdString(hex64(1)); },
                    kBA,
                    {false, u"config_unconfirmed"_s},
                    {u"status"_s}},
        InstallCase{"status_raises",
                    [](FakeEngine &e) { e.statusThrows = true; },
                    kBA,
                    {false, u"transport_error"_s},
                    {u"status"_s}},
        InstallCase{"no_reply_once",
                    [](FakeEngine &e) { e.silentInstalls = 1; },
                    kBA,
                    {true, u"installed"_s},
                    kBindInstall + QStringList{u"install"_s}},
        InstallCase{"no_reply_within_3s_once",
                    [](FakeEngine &e) { e.hungInstalls = 1; },
                    kBA,
                    {true, u"installed"_s},
                    kBindInstall + QStringList{u"install"_s}},
        InstallCase{"no_reply_twice",
                    [](FakeEngine &e) { e.silentInstalls = 2; },
                    kBA,
                    {false, u"commit_unknown"_s},
                    kBindInstall + QStringList{u"install"_s}},
        InstallCase{"ack_with_other_revision",
                    [](FakeEngine &e) { e.ackRevision = 3; },
                    kBA,
                    {false, u"ack_mismatch"_s},
                    kBindInstall},
        InstallCase{"refused_with_a_code",
                    [](FakeEngine &e) { e.refuseWith = u"engine_busy"_s; },
                    kBA,
                    {false, u"engine_busy"_s},
                    kBindInstall},
        InstallCase{"513_names", [](FakeEngine &) {}, manyNames(513), {false, u"invalid_request"_s}, {}},
        InstallCase{"repeated_name", [](FakeEngine &) {}, {u"A"_s, u"A"_s}, {false, u"invalid_request"_s}, {}},
        InstallCase{"line_break_in_name", [](FakeEngine &) {}, {u"A\nB"_s}, {false, u"invalid_request"_s}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SchedulerCoreInstaller, invalidatedJobsEndSuperseded) {
    FakeClock clock;
    FakeEngine engine;
    SchedulerCoreInstaller installer(engine.call());
    auto first = installer.bindContext(kDigest, QString::fromStdString(hex32(1)), installer.generation());
    // Moves the installer's generation on while the first job is still under way. The second job
    // reads the new value, so only the first one is outdated.
    installer.invalidate();
    auto second = installer.bindContext(kDigest, QString::fromStdString(hex32(2)), installer.generation());
    // Both jobs run on the same clock, so driving the first may also carry the second forward.
    EXPECT_EQ(drive(clock, first).code, u"superseded"_s);
    const SchedulerInstallResult r = drive(clock, second);
    EXPECT_EQ(r.code, u"context_confirmed"_s);
    // The context of the later job must be the one left in the engine.
    EXPECT_EQ(engine.context, QString::fromStdString(hex32(2)));
}

// ---- the runtime and the refresh around it ----

SchedulerIdentityManifest manifestOf(std::vector<std::pair<QString, SchedulerProxyIdentity>> bindings) {
    // The id is the same whatever the bindings are, so manifests with different bindings cannot be
    // told apart by it.
    SchedulerIdentityManifest m;
    m.id = QString::fromStdString(hex64(42));
    m.bindings = std::move(bindings);
    return m;
}

// Routes are numbered from 1000000 upwards to keep their ids apart from those of the small node
// numbers.
SchedulerProxyIdentity idOf(int node, std::optional<int> route = std::nullopt) {
    return {QString::fromStdString(hex32(node)),
            route ? std::optional<QString>(QString::fromStdString(hex32(1000000 + *route))) : std::nullopt};
}

// The engine and the counter come before the runtime because its two callbacks refer to them. The
// value now is read once and does not follow the clock when a test advances it.
class RuntimeTest : public ::testing::Test {
protected:
    FakeClock clock;
    qint64 now = scheduler::wallSeconds();
    FakeEngine engine;
    int statusChanges = 0;
    SchedulerRuntime runtime{engine.call(), [this] { ++statusChanges; }};
    std::shared_ptr<SchedulerPolicyState> policy = SchedulerPolicyState::create(*SchedulerScope::fromJson(scope()));
    SchedulerIdentityManifest manifest = manifestOf({{u"A"_s, idOf(0)}, {u"B"_s, idOf(1)}});

    void SetUp() override {
        // Node 0 is excluded and node 1 has weight 0.7; through the manifest these become proxies
        // A and B.
        Json p = activePolicy(now, 0);
        p["nodes"] = Json::array({excludedNode(0), node(1, 0.7)});
        ASSERT_TRUE(policy->ingest(p, 0));
    }
    // Repeats the same inputs unless a test changes a member or the digest, which lets two calls
    // in a row show whether a result is reused.
    SchedulerInstallResult update(const std::optional<QString> &digest = kDigest) {
        auto task = runtime.update(digest, u"ctx"_s, manifest, policy);
        return drive(clock, task);
    }
};

TEST_F(RuntimeTest, installsExclusionsAndShowsOnlyAcknowledgedRules) {
    const SchedulerInstallResult r = update();
    EXPECT_EQ(r.code, u"installed"_s);
    EXPECT_EQ(runtime.status(), u"installed"_s);
    EXPECT_EQ(engine.blocked, QStringList{u"A"_s});
    // The policy's end, 590 seconds after now, reaches the engine in milliseconds.
    EXPECT_EQ(engine.sent.last().at("expires_at_ms"), (now + 590) * 1000);
    EXPECT_TRUE(runtime.ruleForProxy(u"A"_s)->hardExclude);
    EXPECT_DOUBLE_EQ(runtime.ruleForProxy(u"B"_s)->weight, 0.7);
    EXPECT_GE(statusChanges, 2);  // installing, installed

    // Taken after the first install, so an unchanged count proves that the second update sent
    // nothing at all, not even a status request.
    const qsizetype sent = engine.sent.size();
    EXPECT_EQ(update(), r);  // same inputs: the last result, no engine request
    EXPECT_EQ(engine.sent.size(), sent);
}

TEST_F(RuntimeTest, failedResultIsNotReused) {
    engine.refuseWith = u"engine_busy"_s;
    EXPECT_EQ(update().code, u"engine_busy"_s);
    EXPECT_EQ(runtime.status(), u"engine_busy"_s);
    // The inputs are the same as in the failed call, so the second update succeeds only if
    // failures are not kept as the last result.
    engine.refuseWith.reset();
    EXPECT_EQ(update().code, u"installed"_s);
}

TEST_F(RuntimeTest, lapsedPolicyIsWithdrawnByTheExpiryTimer) {
    ASSERT_EQ(update().code, u"installed"_s);
    // Copied before time moves, because the withdrawal gives the runtime another context.
    const auto installedContext = runtime.coreContext();
    clock.advance(590s);
    EXPECT_FALSE(runtime.ruleForProxy(u"A"_s));  // at once, before the timer's run lands
    // The withdrawal needs several engine answers of 1 ms each, so the clock goes on in small
    // steps, for at most 100 ms.
    for (int i = 0; i < 100 && runtime.status() != u"cleared"_s; ++i) clock.advance(1ms);
    EXPECT_EQ(runtime.status(), u"cleared"_s);
    // In the fake engine only a bind changes the context, and a bind empties the blocked list. The
    // policy is thus withdrawn by moving to a new context that has no exclusions.
    EXPECT_NE(runtime.coreContext(), installedContext);
    EXPECT_EQ(engine.context, *runtime.coreContext());
    EXPECT_TRUE(engine.blocked.isEmpty());
}

TEST_F(RuntimeTest, engineRestartWaitsForReady) {
    runtime.invalidateCore();
    EXPECT_EQ(runtime.status(), u"core_unconfirmed"_s);
    // Until coreReady() is called an update ends early with this code and does not even ask for
    // status.
    EXPECT_EQ(update().code, u"core_unconfirmed"_s);
    EXPECT_TRUE(engine.sent.isEmpty());
    runtime.coreReady();
    EXPECT_EQ(update().code, u"installed"_s);
}

TEST_F(RuntimeTest, bindingOutsideThePolicysRoutesStopsTheInstall) {
    Json p = activePolicy(now, 0);
    // Raised so that this policy can take the place of the one ingested in SetUp.
    p["revision"] = 2;
    p["nodes"] = Json::array({excludedNode(0), node(1)});
    p["routes"] = Json::array({route(1, 1)});
    p["route_semantics"] = "node_route_min_v1";
    ASSERT_TRUE(policy->ingest(p, 0));
    // The policy lists one route for node 1, and B claims another. That single binding stops the
    // whole install, so A's exclusion is not sent on its own either.
    manifest = manifestOf({{u"A"_s, idOf(0)}, {u"B"_s, idOf(1, 2)}});  // route 2 is not node 1's
    EXPECT_EQ(update().code, u"route_identity_incomplete"_s);
    EXPECT_TRUE(engine.sent.isEmpty());
}

TEST_F(RuntimeTest, withoutAnyDigestNothingIsSent) {
    // The code is the same as for a digest the engine does not confirm, but here the runtime stops
    // without asking the engine.
    EXPECT_EQ(update(std::nullopt).code, u"config_unconfirmed"_s);
    EXPECT_TRUE(engine.sent.isEmpty());
}

// In-memory receipts for the end-to-end run.
class MemoryStorage final : public SchedulerReceiptStorage {
public:
    // No value means that nothing has been stored yet, which differs from an empty string.
    std::optional<QString> value;
    std::optional<QString> read() override { return value; }
    bool write(const QString &v) override {
        value = v;
        return true;
    }
    // Drops the value without keeping a copy, which is enough here because this run does not look
    // at damaged data.
    bool setAside(const QString &, const QString &) override {
        value.reset();
        return true;
    }
};

TEST(SchedulerEndToEnd, heartbeatPolicyExcludesANodeFromEverySelectionPath) {
    FakeClock clock;
    const qint64 now = scheduler::wallSeconds();
    FakeEngine engine;
    SchedulerSession session;
    SchedulerHint hint;
    // The selection asks the runtime for rules and the runtime notifies the selection, so neither
    // can be built with the other at hand. The lambda captures this pointer by reference and sees
    // the value assigned below; no rule may be looked up before that.
    SchedulerRuntime *runtimePtr = nullptr;
    SchedulerSelection selection(
        hint, [&session] { return session.hasV2Authority(); },
        [&runtimePtr](const QString &n) { return runtimePtr->ruleForProxy(n); });
    SchedulerRuntime runtime(engine.call(), [&selection] { selection.changed(); });
    runtimePtr = &runtime;
    auto storage = std::make_shared<MemoryStorage>();
    SchedulerReceiptOutbox outbox(storage);
    SchedulerIdentityState identity;
    // Works on pointers to the objects above, so it is declared after them and destroyed before
    // them.
    SchedulerRefresh refresh({&session, &selection, &identity, &runtime, &outbox, {}});

    // Before any version-2 policy nothing reaches the engine.
    auto idle = refresh.refreshAndWait();
    driveVoid(clock, idle);
    EXPECT_TRUE(engine.sent.isEmpty());
    EXPECT_EQ(runtime.status(), u"idle"_s);

    const qint64 generation = identity.beginApply();
    const QString digest = scheduler::sha256Hex("the config.yaml bytes");
    // Uses the generation from beginApply, which ties the manifest and digest to that particular
    // apply.
    identity.commit(generation, manifestOf({{u"A"_s, idOf(0)}, {u"B"_s, idOf(1)}, {u"C"_s, idOf(2)}}), digest);
    // Without this the engine would still report its default digest, and the install would end as
    // config_unconfirmed.
    engine.configSha256 = digest;

    // The policy and the assignment in the reply both carry the session's own context, so that the
    // reply belongs to this session.
    const std::string ctx = session.schedulerContext().toStdString();
    Json policy = activePolicy(now, 0, ctx);
    policy["nodes"] = Json::array({excludedNode(0), node(1), node(2)});
    const Json reply = {{"scheduler_assignment",
                         {{"revision", 1}, {"v", 1}, {"context", ctx}, {"server_time", now}, {"scope", scope()}}},
                        {"scheduler_v2", policy}};
    ASSERT_TRUE(session.accept(reply, session.beginRequest(session.schedulerContext())));
    // Finished before the refresh starts, which puts the received receipt ahead of the applied one
    // in the queue.
    auto delivering = outbox.acceptDelivery(reply, session.schedulerContext());
    ASSERT_TRUE(spinUntil([&delivering] { return delivering.isReady(); }));
    auto installing = refresh.refreshAndWait();
    // The engine answers on the fake clock, the receipt is written by a worker.
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(1ms);
        return installing.isReady();
    }));

    ASSERT_FALSE(engine.sent.isEmpty());
    EXPECT_EQ(engine.sent.last().at("op"), "install");
    EXPECT_EQ(engine.sent.last().at("blocked"), Json::array({"A"}));
    EXPECT_EQ(QString::fromStdString(engine.sent.last().at("config_sha256")), digest);
    EXPECT_TRUE(selection.isHardExcluded(u"A"_s));
    // A is first in the list but excluded, so the choice falls to B.
    EXPECT_EQ(selection.firstAllowed({u"A"_s, u"B"_s}), u"B"_s);

    auto pendingTask = outbox.pending();
    const QList<Json> receipts = awaitTask(pendingTask);
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_EQ(receipts[0].at("stage"), "received");
    EXPECT_EQ(receipts[1].at("stage"), "applied");
    // The applied receipt must name the generation that the bind produced, which is the one the
    // exclusions are installed under.
    EXPECT_EQ(receipts[1].at("core_generation"), engine.generation);

    // The current node A freezes: the pick moves to another node, never to A,
    // even though A is known good and the fastest.
    SmartSelectPorts ports;
    ports.downloadTargets = {u"t1"_s, u"t2"_s, u"t3"_s};
    ports.reachTarget = u"t204"_s;
    // Gives every node the same good result, so the probe cannot decide between them and the
    // delays do.
    ports.dataProbe = [](QString, QString) -> QCoro::Task<DataProbeResult> {
        co_return DataProbeResult{true, 20000, 50, GwLayer::none, QString()};
    };
    // A answers in 5, B in 40 and C in 30. With A ruled out the lowest delay left is C's, which is
    // why C is expected below.
    ports.delay = [](QString, QString node) -> QCoro::Task<std::optional<qint64>> {
        co_return node == u"A"_s ? 5 : (node == u"B"_s ? 40 : 30);
    };
    SmartSelectEngine smart(ports, selection);
    // Gives A a good history on top of its low delay, so only the exclusion can keep it from being
    // picked.
    smart.record(u"A"_s, 20000, 5, std::nullopt, true, 1, u"pick"_s, 1, 3, NodeTransport::unknown, {});
    auto picking = smart.pickBest({u"A"_s, u"B"_s, u"C"_s}, {}, {}, u"http://t"_s);
    const SmartPickResult pick = drive(clock, picking);
    EXPECT_EQ(pick.picked, u"C"_s);
    // The fallback has to respect the exclusion too, or A could come back through it.
    EXPECT_EQ(pick.fallback, u"C"_s);
}

}  // namespace
