// The heartbeat against the stand-in gateway and engine: the payload's keys in
// their order as the gateway received them, the events and traffic counters
// that a failed staging must not lose, a rejected payload sent again
// unchanged, and a failing engine read that only leaves fields out.

#include "antiblock/ops_fixture.h"
#include "application/program_boot_roles.h"
#include "client_report/report_fakes.h"
#include "common/analytics/analytics_store.h"
#include "common/analytics/gateway_reports.h"
#include "common/antiblock/signer.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/scheduler_services.h"
#include "controller_fixture.h"
#include "common/build_info.h"
#include "manager/heartbeat/heartbeat.h"
#include "manager/heartbeat/heartbeat_scheduler.h"
#include "manager/scheduler/scheduler_receipts.h"
#include "manager/scheduler/scheduler_session.h"
#include "manager/heartbeat/session_limit.h"
#include "views/dashboard/hints/dashboard_hints.h"
#include "support/event_loop.h"
#include "support/origin_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <map>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A scheduler that records what the heartbeat asks of it and hands over.
class RecordingScheduler final : public HeartbeatScheduler {
public:
    QString contextFor(qint64 uid) override {
        calls.push_back("context:" + std::to_string(uid));
        return u"ctx-1"_s;
    }
    QCoro::Task<Result<std::vector<Json>>> pendingReceipts() override {
        calls.push_back("receipts");
        if (storageFails) co_return Result<std::vector<Json>>::error(u"storage unreadable"_s);
        co_return Result<std::vector<Json>>::success(receipts);
    }
    QCoro::Task<> acknowledgeReceipts(QStringList sentIds, Json acks) override {
        calls.push_back("ack:" + sentIds.join(u',').toStdString() + ":" + acks.dump());
        co_return;
    }
    SchedulerRequestTicket beginRequest(qint64 uid, const QString &context) override {
        calls.push_back("ticket:" + std::to_string(uid) + ":" + context.toStdString());
        return {context, ++sequence};
    }
    QCoro::Task<> acceptReply(Json data, SchedulerRequestTicket ticket) override {
        calls.push_back("reply:" + std::to_string(ticket.sequence) + ":" + data.value("mark", std::string()));
        co_return;
    }

    std::vector<std::string> calls;
    std::vector<Json> receipts{Json{{"event_id", "rcpt1"}}};
    bool storageFails = false;
    qint64 sequence = 0;
};

// The heartbeat's preferences, with each kind of call counted.
class CountingStore final : public AnalyticsStateStore {
public:
    explicit CountingStore(AnalyticsStateStore &inner) : _inner(inner) {}
    QCoro::Task<std::optional<QString>> readString(QString key) override {
        ++calls["readString"];
        co_return co_await _inner.readString(std::move(key));
    }
    QCoro::Task<bool> writeString(QString key, QString value) override {
        ++calls["writeString"];
        co_return co_await _inner.writeString(std::move(key), std::move(value));
    }
    QCoro::Task<std::optional<qint64>> readInt(QString key) override {
        ++calls["readInt"];
        co_return co_await _inner.readInt(std::move(key));
    }
    QCoro::Task<bool> writeInt(QString key, qint64 value) override {
        ++calls["writeInt"];
        co_return co_await _inner.writeInt(std::move(key), value);
    }
    QCoro::Task<bool> remove(QString key) override {
        ++calls["remove"];
        co_return co_await _inner.remove(std::move(key));
    }

    std::map<std::string, int> calls;

private:
    AnalyticsStateStore &_inner;
};

class HeartbeatTest : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        ops.signInAsGuest();
    }

    [[nodiscard]] QString inDir(const char *name) const { return QString::fromStdString((dir.path() / name).string()); }

    // A heartbeat over this test's gateway client, engine and store.
    Heartbeat::Deps deps(ControllerFixture &f) {
        Heartbeat::Deps d;
        d.controller = &f.ctl();
        d.gateway = &ops.client;
        d.sessionLimit = &limit(f);
        d.store = &store;
        d.osVersion = u"Linux 6.1"_s;
        d.appVersion = [] { return std::optional<QString>(u"1.4.0"_s); };
        d.networkType = [] { return u"ethernet"_s; };
        d.dlTokenPath = inDir("dl_token");
        d.requestIds = [this] { return badIds ? u"not-an-id"_s : GatewaySigner::newNonce(); };
        return d;
    }

    // One per controller: a test that makes several fixtures gets a new one each.
    SessionLimit &limit(ControllerFixture &f) {
        if (!_limit || _limitOf != &f.ctl()) {
            _limitOf = &f.ctl();
            SessionLimit::Deps d;
            d.controller = &f.ctl();
            if (!realEngine)
                d.readProxiedTraffic = [this]() -> QCoro::Task<Traffic> {
                    if (engineFails) throw std::runtime_error("engine link closed");
                    co_return Traffic{0, 0};
                };
            _limit = std::make_unique<SessionLimit>(std::move(d));
        }
        return *_limit;
    }

    [[nodiscard]] nlohmann::json heartbeats() { return requestsTo("/heartbeat"); }

    OpsClient ops{gw, dir};
    SharedPreferencesAnalyticsStateStore store{inDir("hb_store.json")};
    TestOutbox reports{std::make_shared<MemoryReportStore>()};
    bool badIds = false;
    bool engineFails = false;
    bool realEngine = false;  // else the proxied traffic comes from the test

private:
    std::unique_ptr<SessionLimit> _limit;
    const AppController *_limitOf = nullptr;
};

TEST_F(HeartbeatTest, PayloadKeysReachTheGatewayInTheirOrder) {
    pelko::testing::OriginServer origin;
    const QString originUrl = QString::fromStdString(origin.url("/hello"));
    ControllerFixture f;
    f.addProfile(1, standardProfile());
    ASSERT_TRUE(f.startEngine());
    ASSERT_TRUE(f.run(SafeStartControllerExt::applyProfileCheckedSerial(f.ctl())).ok);
    auto settings = f.c().config.appSettingProvider.value();
    settings.testUrl = originUrl;
    f.c().config.appSettingProvider.set(settings);
    f.c().app.runTimeProvider.set(1'000);  // the proxy is on
    Json queued = Json::object();
    queued["e"] = "node_force";
    f.global->queueTelemetryEvent(queued);

    const bool root = ::geteuid() == 0;  // the token file must be root's
    {
        QFile token(inDir("dl_token"));
        ASSERT_TRUE(token.open(QIODevice::WriteOnly));
        token.write(" abcDEF123\n");
    }
    realEngine = true;
    Heartbeat::Deps d = deps(f);
    d.sites = {{u"yt"_s, originUrl}, {u"ig"_s, originUrl}, {u"fb"_s, originUrl}, {u"g"_s, originUrl}};
    d.probe = []() -> QCoro::Task<DataProbeResult> { co_return DataProbeResult{true, 16'384, 40, GwLayer::none, {}}; };
    d.telemetry.pendingGatewayEvents = []() -> QCoro::Task<std::vector<Json>> {
        co_return std::vector<Json>{Json{{"event_id", "ret1"}}};
    };
    RecordingScheduler scheduler;
    d.scheduler = &scheduler;
    d.owners.networkScope = [] { return Json{{"token", "obs"}}; };
    Heartbeat hb(std::move(d), reports.outbox);

    f.run(hb.sendHeartbeat());
    const auto sent = heartbeats();
    ASSERT_EQ(sent.size(), 1u) << gw.requests().dump();
    std::vector<std::string> expected{"connected", "app_state", "vpn_session"};
    if (root) expected.push_back("dl_token");
    for (const char *k :
         {"events",        "mode",      "tun",        "cur_group",        "cur_node",           "cur_is_auto",
          "node_rtt",      "up_delta",  "down_delta", "retention_events", "scheduler_receipts", "platform",
          "network_type",  "app_code",  "app_ver",    "os_ver",           "capabilities",       "scheduler_context",
          "network_scope", "request_id"})
        expected.push_back(k);
    EXPECT_EQ(bodyKeys(sent[0]), expected);

    const auto body = bodyOf(sent[0]);
    EXPECT_EQ(body["app_state"], "active");
    EXPECT_EQ(body["cur_group"], "Main");
    EXPECT_EQ(body["cur_node"], "A");
    if (root) {
        EXPECT_EQ(body["dl_token"], "abcDEF123");
    }
    std::vector<std::string> kinds;
    for (const auto &e : body["events"]) kinds.push_back(e.value("e", ""));
    EXPECT_EQ(kinds, (std::vector<std::string>{"node_force", "session_probe", "conn_check"}));
    EXPECT_GT(body["events"][2].value("yt", -1), 0) << body["events"].dump();
    EXPECT_EQ(body["capabilities"].back(), "node-force-v1");
    EXPECT_TRUE(f.global->pendingTelemetry().isEmpty());
    EXPECT_FALSE(hb.pending().payload().has_value());  // accepted: nothing pending
    // Accepted with the token: the file is gone and the next beat carries none.
    if (root) {
        EXPECT_FALSE(QFile::exists(inDir("dl_token")));
    }

    // The second beat: the round trip of the first, no second connection check.
    f.run(hb.sendHeartbeat());
    const auto again = heartbeats();
    ASSERT_EQ(again.size(), 2u);
    const auto second = bodyOf(again[1]);
    EXPECT_FALSE(second.contains("dl_token"));
    const auto keys = bodyKeys(again[1]);
    const auto at = std::find(keys.begin(), keys.end(), "os_ver");
    ASSERT_NE(at, keys.end());
    // The control endpoint the first beat used, and its round trip.
    EXPECT_EQ(std::vector<std::string>(at, at + 5),
              (std::vector<std::string>{"os_ver", "endpoint_id", "endpoint_ok", "endpoint_rtt", "capabilities"}));
    EXPECT_FALSE(second.contains("events"));
}

TEST_F(HeartbeatTest, AFailedStagingKeepsTheEventsAndCountersForTheNextBeat) {
    ControllerFixture f;
    engineFails = true;  // a failing engine read only leaves the proxied fields out
    Heartbeat hb(deps(f), reports.outbox);
    f.c().app.totalTrafficProvider.set(Traffic{100, 200});
    f.run(hb.sendHeartbeat());
    ASSERT_EQ(heartbeats().size(), 1u);
    EXPECT_FALSE(bodyOf(heartbeats()[0]).contains("proxy_up_delta"));
    EXPECT_TRUE(f.logged(u"heartbeat: proxied traffic"_s));

    f.c().app.totalTrafficProvider.set(Traffic{150, 260});
    f.global->queueTelemetryEvent(Json{{"e", "smart_switch"}});
    badIds = true;
    f.run(hb.sendHeartbeat());
    EXPECT_TRUE(f.logged(u"heartbeat report failed: invalid heartbeat request id"_s));
    EXPECT_EQ(heartbeats().size(), 1u);
    EXPECT_EQ(f.global->pendingTelemetry().size(), 1);

    badIds = false;
    f.run(hb.sendHeartbeat());
    ASSERT_EQ(heartbeats().size(), 2u);
    const auto body = bodyOf(heartbeats()[1]);
    EXPECT_EQ(body["up_delta"], 50);
    EXPECT_EQ(body["down_delta"], 60);
    ASSERT_TRUE(body.contains("events"));
    EXPECT_EQ(body["events"][0]["e"], "smart_switch");
    EXPECT_TRUE(f.global->pendingTelemetry().isEmpty());
}

TEST_F(HeartbeatTest, ARejectedPayloadIsSentAgainUnchanged) {
    ControllerFixture f;
    Heartbeat hb(deps(f), reports.outbox);
    gw.configure({{"answers", {{"/heartbeat", {{"code", 5001}, {"msg", "busy"}}}}}});
    f.run(hb.sendHeartbeat());
    EXPECT_TRUE(f.logged(u"heartbeat rejected (code=5001"_s));
    ASSERT_TRUE(hb.pending().payload().has_value());
    const QString id = hb.pending().pendingRequestId();

    gw.configure({{"answers", nlohmann::json::object()}});
    f.c().app.totalTrafficProvider.set(Traffic{5'000, 5'000});  // measured while pending: not in the resend
    f.run(hb.sendHeartbeat());
    const auto sent = heartbeats();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(bodyOf(sent[0]), bodyOf(sent[1]));
    EXPECT_EQ(QString::fromStdString(bodyOf(sent[1])["request_id"].get<std::string>()), id);
    EXPECT_FALSE(hb.pending().payload().has_value());
}

// The scheduler's hooks: the session's context for the signed-in account, and
// queued receipts that ride on every beat until the gateway acknowledges them.
TEST_F(HeartbeatTest, SchedulerReceiptsRideUntilTheGatewayAcknowledgesThem) {
    SchedulerReceiptOutbox outbox(std::make_shared<PreferencesReceiptStorage>(inDir("receipts.json")));
    ControllerFixtureOptions fixture;
    fixture.scheduler = SchedulerServices::Options{.outbox = &outbox};
    ControllerFixture f(fixture);
    SchedulerReceipt receipt;
    receipt.deliveryId = u"0123456789abcdef0123456789abcdef"_s;
    receipt.stage = u"received"_s;
    ASSERT_TRUE(f.run(outbox.add(receipt)));
    SchedulerServices &scheduler = *f.scheduler;
    Heartbeat::Deps d = deps(f);
    d.scheduler = &scheduler.heartbeatSide();
    Heartbeat hb(std::move(d), reports.outbox);

    const auto receiptsOf = [this](std::size_t beat) {
        const auto body = bodyOf(heartbeats()[beat]);
        std::vector<std::string> stages;
        for (const auto &r : body.value("scheduler_receipts", nlohmann::json::array()))
            stages.push_back(r.value("stage", ""));
        return stages;
    };
    f.run(hb.sendHeartbeat());  // not acknowledged
    gw.configure({{"ackReceipts", true}});
    f.run(hb.sendHeartbeat());
    f.run(hb.sendHeartbeat());  // nothing left to send
    ASSERT_EQ(heartbeats().size(), 3u);
    EXPECT_EQ(receiptsOf(0), (std::vector<std::string>{"received"}));
    EXPECT_EQ(receiptsOf(1), (std::vector<std::string>{"received"}));
    EXPECT_EQ(receiptsOf(2), std::vector<std::string>());
    EXPECT_TRUE(f.run(outbox.pending()).isEmpty());
    EXPECT_EQ(QString::fromStdString(bodyOf(heartbeats()[2])["scheduler_context"].get<std::string>()),
              scheduler.session().schedulerContext());
    EXPECT_EQ(scheduler.session().schedulerContext().size(), 32);
}

// The version code the payload reports is the one every gateway request
// carries in its headers: both come from the build's settings.
TEST_F(HeartbeatTest, AppCodeIsTheVersionCodeOfTheRequestHeaders) {
    ControllerFixture f;
    Heartbeat hb(deps(f), reports.outbox);
    f.run(hb.sendHeartbeat());
    const auto sent = heartbeats();
    ASSERT_EQ(sent.size(), 1u);
    const auto code = bodyOf(sent[0]).value("app_code", -1);
    EXPECT_EQ(std::to_string(code), headerOf(sent[0], "x-app-ver"));
    EXPECT_EQ(code, BuildInfo::appVersionCode());
}

// The scheduler the owner handed over: the context and receipts of the
// payload, the ticket right before the request, and an accepted reply before
// anyone else reads it (a forced node here); a refused one reaches nobody.
TEST_F(HeartbeatTest, TheGivenSchedulerTakesTheReplyFirst) {
    ControllerFixture f;
    RecordingScheduler scheduler;
    std::vector<std::string> &calls = scheduler.calls;
    Heartbeat::Deps d = deps(f);
    d.scheduler = &scheduler;
    d.owners.ingestNodeForce = [&calls](const Json &data) { calls.push_back("force:" + data.value("mark", "")); };
    Heartbeat hb(std::move(d), reports.outbox);
    const std::string uid = std::to_string(ops.client.uid());

    gw.configure({{"heartbeatReply", {{"mark", "m1"}, {"scheduler_receipt_acks", {"rcpt1"}}}}});
    f.run(hb.sendHeartbeat());
    ASSERT_EQ(heartbeats().size(), 1u);
    EXPECT_EQ(bodyOf(heartbeats()[0])["scheduler_context"], "ctx-1");
    EXPECT_EQ(calls, (std::vector<std::string>{"receipts", "context:" + uid, "ticket:" + uid + ":ctx-1", "reply:1:m1",
                                               "force:m1", "ack:rcpt1:[\"rcpt1\"]"}));

    calls.clear();
    gw.configure({{"answers", {{"/heartbeat", {{"code", 5001}}}}}});
    f.run(hb.sendHeartbeat());
    EXPECT_EQ(calls, (std::vector<std::string>{"receipts", "context:" + uid, "ticket:" + uid + ":ctx-1"}));

    // Receipts that cannot be read leave the payload without them; the beat goes on.
    gw.configure({{"answers", nlohmann::json::object()}});
    f.run(hb.sendHeartbeat());  // the refused payload, again
    scheduler.storageFails = true;
    f.run(hb.sendHeartbeat());
    ASSERT_EQ(heartbeats().size(), 4u);
    EXPECT_TRUE(f.logged(u"scheduler receipt storage unavailable"_s));
    EXPECT_FALSE(bodyOf(heartbeats()[3]).contains("scheduler_receipts"));
}

TEST(DownloadToken, OnlyAWellFormedTokenIsTaken) {
    pelko::testing::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "dl_token").string());
    struct Case {
        QByteArray text;
        std::optional<QString> token;
    };
    const QList<Case> cases{
        {"abc12", std::nullopt},
        {"abc-1234", std::nullopt},
        {"\n  Abc123xyz \r\n", u"Abc123xyz"_s},
        {QByteArray(33, 'a'), std::nullopt},
    };
    const bool root = ::geteuid() == 0;
    for (const Case &c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_EQ(Heartbeat::readDlToken(path), root ? c.token : std::nullopt) << c.text.toStdString();
    }
    // A token anyone could have written is no token.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
    EXPECT_EQ(Heartbeat::readDlToken(path), std::nullopt);
    EXPECT_EQ(Heartbeat::readDlToken(path + u".missing"_s), std::nullopt);
}

// The beat every 45 s, timed from the end of the previous one; an immediate
// beat when asked; none after cancel. Signed out, a beat sends nothing and
// goes straight on to the report flush, whose sends are what is counted here.
TEST_F(HeartbeatTest, BeatsEvery45SecondsUntilCancelled) {
    ControllerFixtureOptions options;
    options.fakeClock = true;
    ControllerFixture f(options);
    f.run(ops.client.logout());
    // One step that no flush has acknowledged: every flush sends it again.
    reports.sender.eventsAnswer = [](const QList<Json> &) { return std::optional<ClientReportAck>(); };
    ReportStep step;
    step.flow = u"connect"_s;
    step.flowId = u"0123456789abcdef0123456789abcdef"_s;
    step.step = u"node_reach"_s;
    step.outcome = ReportOutcome::fail;
    f.run(reports.outbox.record(step));
    MemoryReportStore prefs;  // answers on the spot: the fake clock alone moves the beats
    Heartbeat::Deps d = deps(f);
    d.store = &prefs;
    Heartbeat hb(std::move(d), reports.outbox);
    auto &clock = *f.clock;
    const auto after = [&](std::chrono::milliseconds by) {
        clock.advance(by);
        drainEvents();
        return int(reports.sender.batches.size());
    };

    hb.heartbeatTask(false);
    EXPECT_EQ(after(44'999ms), 0);
    EXPECT_EQ(after(1ms), 1);
    EXPECT_EQ(after(45s), 2);
    hb.heartbeatTask(true);  // as after a sign-in: a beat now, the next 45 s later
    EXPECT_EQ(after(0ms), 3);
    EXPECT_EQ(after(44s), 3);
    EXPECT_EQ(after(1s), 4);
    hb.cancel();
    EXPECT_EQ(after(450s), 4);
}

// Each accepted beat stores its payload once before it goes and removes it
// once after: the preferences file is written twice a beat and read only for
// the one restore of the run. The enhanced-mode hint's Ignore count is not
// asked for while no pass of the hint comes to it (here: not connected).
TEST_F(HeartbeatTest, AnAcceptedBeatWritesThePreferencesTwice) {
    ControllerFixture f;
    MemoryReportStore memory;
    CountingStore counted(memory);
    Heartbeat::Deps d = deps(f);
    d.store = &counted;
    Heartbeat hb(std::move(d), reports.outbox);
    for (int beat = 1; beat <= 3; ++beat) {
        f.run(hb.heartbeatTick());
        ASSERT_EQ(heartbeats().size(), std::size_t(beat));
        EXPECT_FALSE(hb.pending().payload().has_value());
        EXPECT_EQ(counted.calls["writeString"], beat);
        EXPECT_EQ(counted.calls["remove"], beat);
    }
    EXPECT_EQ(counted.calls["readString"], 1);
    EXPECT_FALSE(memory.strings.contains(QString::fromLatin1(Heartbeat::kPendingKey)));

    ControllerFixtureOptions options;
    options.fakeClock = true;
    ControllerFixture timed(options);
    f.run(ops.client.logout());
    Heartbeat::Deps quiet = deps(timed);
    quiet.store = &counted;
    Heartbeat idle(std::move(quiet), reports.outbox);
    idle.heartbeatTask(false);
    for (int i = 0; i < 3; ++i) {
        timed.clock->advance(45s);
        drainEvents();
    }
    EXPECT_EQ(counted.calls["readInt"], 0);
    EXPECT_EQ(counted.calls["writeString"], 3);
}

// The program's outbox (made over its gateway client, as the process's is)
// reaches the gateway through both of the program's flushes: the one after
// every beat and the periodic one of the boot.
TEST_F(HeartbeatTest, BothReportFlushesDeliverTheProgramsOutbox) {
    ControllerFixture f;
    QCoreApplication::setApplicationVersion(u"2.8.0"_s);
    GatewayReports program(ops.client, std::make_shared<MemoryReportStore>());
    ClientReportOutbox &outbox = program.outbox();
    const auto failed = [&outbox](const QString &name) {
        ReportStep step;
        step.flow = u"connect"_s;
        step.flowId = outbox.newFlowId();
        step.step = name;
        step.outcome = ReportOutcome::fail;
        return outbox.record(step);
    };
    for (int i = 0; i < 10; ++i) f.run(failed(u"step"_s + QString::number(i)));

    Heartbeat hb(deps(f), outbox);
    f.run(hb.heartbeatTick());
    ASSERT_EQ(heartbeats().size(), 1u);
    const auto first = requestsTo("/client/events");
    ASSERT_EQ(first.size(), 1u);
    const nlohmann::json events = bodyOf(first[0])["events"];
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0]["step"], "step0");
    EXPECT_EQ(events[0]["app_ver"], "2.8.0");
    EXPECT_EQ(events[0]["os_ver"], QSysInfo::prettyProductName().toStdString());
    EXPECT_EQ(events[0]["device"], "windows");

    f.run(failed(u"late"_s));
    f.run(outbox.recordCrash(u"fatal"_s, u"StateError"_s, QDateTime::currentMSecsSinceEpoch()));
    ProgramBootRecords records(outbox);
    f.run(records.flushClientReports());
    const auto crashes = requestsTo("/client/crash");
    ASSERT_EQ(crashes.size(), 1u);
    EXPECT_TRUE(bodyOf(crashes[0]).contains("dedupe_key"));  // the install id was known
    const auto second = requestsTo("/client/events");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(bodyOf(second[1])["events"][0]["step"], "late");
}

// The dashboard counts each Ignore of a banner in the application's
// preferences; the heartbeat, over the preferences the program gives it, reads
// the count: a banner ignored twice stays away, one ignored once comes back.
TEST_F(HeartbeatTest, ABannerIgnoredTwiceStaysAway) {
    pelko::testing::OriginServer origin;
    const QString originUrl = QString::fromStdString(origin.url("/hello"));
    for (const int ignored : {1, 2}) {
        SCOPED_TRACE(ignored);
        ControllerFixture f;
        f.addProfile(1, standardProfile());
        ASSERT_TRUE(f.startEngine());
        ASSERT_TRUE(f.run(SafeStartControllerExt::applyProfileCheckedSerial(f.ctl())).ok);
        f.c().app.runTimeProvider.set(1'000);        // the proxy is on
        SharedPreferencesAnalyticsStateStore prefs;  // the application's, as the program's heartbeat has it
        DashboardHints::Ports ports;
        ports.readInt = [&prefs](QString key) { return prefs.readInt(std::move(key)); };
        ports.writeInt = [&prefs](QString key, qint64 value) { return prefs.writeInt(std::move(key), value); };
        for (int i = 0; i < ignored; ++i)
            f.run(DashboardHints::countIgnore(ports, DashboardHints::dataStuckIgnoresKey()));

        Heartbeat::Deps d = deps(f);
        d.store = &prefs;
        d.sites = {{u"yt"_s, originUrl}, {u"ig"_s, originUrl}, {u"fb"_s, originUrl}, {u"g"_s, originUrl}};
        // Connected, and a real download moves almost nothing.
        d.probe = []() -> QCoro::Task<DataProbeResult> {
            co_return DataProbeResult{false, 512, 40, GwLayer::none, {}};
        };
        Heartbeat hb(std::move(d), reports.outbox);
        f.run(hb.sendHeartbeat());
        EXPECT_TRUE(hb.connCheckDone());
        EXPECT_EQ(f.global->dataStuckHint.value(), ignored < 2);
    }
}

}  // namespace
