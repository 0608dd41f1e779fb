/*
 * Runs the report outbox end to end against a test gateway: records go into an in-memory store, a
 * flush sends them through a signed-in client, and the tests inspect both the requests received
 * and what is left in the store. ReportGatewayTest builds this chain for each test. Some tests use
 * a GatewayReportSender directly to check how single answers are read, and the last one feeds the
 * outbox through subscription funnel sessions. Coroutines are driven to their end by
 * finishGateway, with a limit of 30 seconds.
 */
#include "common/analytics/client_report_outbox.h"
#include "common/analytics/gateway_report_sender.h"
#include "common/analytics/gateway_reports.h"
#include "common/analytics/subscription_funnel.h"
#include "antiblock/ops_fixture.h"
#include "report_fakes.h"
#include "support/task_await.h"

#include <QCoreApplication>
#include <QSysInfo>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using json = nlohmann::json;

namespace {

const QString kGatewayFlow = u"0123456789abcdef0123456789abcdef"_s;

template <class T>
T finishGateway(QCoro::Task<T> task) {
    return awaitTask(task, 30s);
}

void finishGateway(QCoro::Task<> task) {
    // Turns a task without a value into one that yields a bool for awaitTask. The task is a
    // parameter, not a capture, so it stays alive in the coroutine frame.
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    }(std::move(task));
    awaitTask(wrapped, 30s);
}

// The outcome is a failure so that success sampling cannot drop the step. No sequence number is
// set, so the outbox numbers the steps of this flow itself, from 0.
ReportStep failedStep(const QString &name) {
    ReportStep s;
    s.flow = u"connect"_s;
    s.flowId = kGatewayFlow;
    s.step = name;
    s.outcome = ReportOutcome::fail;
    s.errCode = u"frozen"_s;
    return s;
}

// The program's outbox (its sender and identity over one gateway client) over
// an in-memory store, reporting through a signed-in client of the stand-in
// gateway.
class ReportGatewayTest : public OpsTest {
protected:
    void SetUp() override {
        OpsTest::SetUp();
        QCoreApplication::setApplicationVersion(u"2.8.0"_s);
        client = std::make_unique<OpsClient>(gw, dir);
        client->signInAsGuest();
        reports = std::make_unique<GatewayReports>(client->client, store);
        // Must stay last: it forgets the requests made by the set-up, so the tests count only
        // their own.
        gw.clearRequests();
    }
    void TearDown() override {
        // A test may have installed a hook that captures the fixture and calls outbox(). It is
        // cleared before reports is reset, since a later call would go through a null pointer.
        EndpointPool::unreachableHook() = nullptr;
        // The reports were built over the client, so they go first.
        reports.reset();
        client.reset();
        OpsTest::TearDown();
    }

    // Counts the records in a stored list. A key that was never written reads as an empty list and
    // gives 0.
    [[nodiscard]] size_t stored(const QString &key) const {
        return json::parse(store->strings.value(key, u"[]"_s).toStdString()).size();
    }

    // Shared with the outbox, so a test can look directly at what was written.
    std::shared_ptr<MemoryReportStore> store = std::make_shared<MemoryReportStore>();
    std::unique_ptr<OpsClient> client;
    std::unique_ptr<GatewayReports> reports;
    ClientReportOutbox &outbox() { return reports->outbox(); }
};

}  // namespace

TEST_F(ReportGatewayTest, FlushDeliversCrashesThenStepsAndEmptiesTheOutbox) {
    finishGateway(outbox().record(failedStep(u"node_reach"_s)));
    finishGateway(outbox().record(failedStep(u"data_flow"_s)));
    finishGateway(outbox().recordCrash(u"fatal"_s, u"StateError"_s, 1'767'268'800'000, u"bad state"_s, u"at main"_s));
    finishGateway(outbox().flushAll());

    const auto crashes = requestsTo("/client/crash");
    ASSERT_EQ(crashes.size(), 1u);
    // The whole key list is compared, so a bookkeeping key of the stored crash, such as _dk, would
    // fail here if it were sent.
    EXPECT_EQ(bodyKeys(crashes[0]), (std::vector<std::string>{"kind", "name", "reason", "stack", "platform", "app_ver",
                                                              "os_ver", "device", "occurred_at_ms", "dedupe_key"}));
    const auto events = requestsTo("/client/events");
    ASSERT_EQ(events.size(), 1u);
    const json sent = bodyOf(events[0])["events"];
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["step"], "node_reach");
    EXPECT_EQ(sent[0]["device"], "windows");
    EXPECT_EQ(sent[0]["app_ver"], "2.8.0");
    EXPECT_EQ(sent[0]["os_ver"], QSysInfo::prettyProductName().toStdString());
    // The install the gateway client holds names the records.
    EXPECT_EQ(sent[0]["event_id"],
              client_report::eventIdFor(client->client.installId(), kGatewayFlow, 0, u"node_reach"_s).toStdString());
    // The run marker is kept in the stored record only and is taken off before sending.
    EXPECT_FALSE(sent[0].contains("_run"));
    EXPECT_NE(headerOf(events[0], "x-uid"), "0");  // signed with the session

    EXPECT_EQ(stored(ClientReportOutbox::kEventsKey), 0u);
    EXPECT_EQ(stored(ClientReportOutbox::kCrashesKey), 0u);
}

// The system's name does not change while the program runs: records made and
// sent again and again (every heartbeat flushes the outbox) read it once.
TEST_F(ReportGatewayTest, EveryRecordNamesTheSystemReadOnce) {
    // Counts calls of the name reader. Two records and two flushes follow, yet it must end at 1.
    int reads = 0;
    GatewayReportSender sender(client->client);
    const GatewayReportIdentity identity(client->client, [&reads] {
        ++reads;
        return u"Debian GNU/Linux 12 (bookworm)"_s;
    });
    // Declared after the sender and the identity it works with, so it is destroyed before them.
    ClientReportOutbox reports(std::make_shared<MemoryReportStore>(), sender, identity);
    for (const QString &step : {u"node_reach"_s, u"data_flow"_s}) {
        finishGateway(reports.record(failedStep(step)));
        // Flushing inside the loop puts each record in a request of its own, which gives the two
        // requests expected below.
        finishGateway(reports.flushAll());
    }
    const auto events = requestsTo("/client/events");
    ASSERT_EQ(events.size(), 2u);
    for (const auto &request : events)
        EXPECT_EQ(bodyOf(request)["events"][0]["os_ver"], "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(reads, 1);
}

TEST_F(ReportGatewayTest, ServerSampleIsLimitedAndKept) {
    gw.configure({{"clientReportSample", -5}});
    // The sample comes back with the answer to an events request, and an empty batch sends none,
    // so one step has to be stored first. The -5 is then raised to 0.
    finishGateway(outbox().record(failedStep(u"a"_s)));
    finishGateway(outbox().flushEvents());
    EXPECT_EQ(outbox().sample(), 0);
    EXPECT_EQ(store->ints.value(ClientReportOutbox::kSampleKey), 0);
}

TEST_F(ReportGatewayTest, RefusedReportsStayStored) {
    finishGateway(outbox().record(failedStep(u"a"_s)));
    finishGateway(outbox().recordCrash(u"crash"_s, u"E"_s, 1));
    // Two forms of refusal: the events answer has an error code, while the crash answer has code 0
    // but an accepted flag of false. Both must leave the record stored, and the refused crash must
    // not keep the events from being sent.
    gw.configure({{"answers",
                   {{"/client/events", {{"code", 5000}, {"msg", "busy"}}},
                    {"/client/crash", {{"code", 0}, {"data", {{"accepted", false}}}}}}}});
    finishGateway(outbox().flushAll());
    EXPECT_EQ(requestsTo("/client/crash").size(), 1u);
    EXPECT_EQ(requestsTo("/client/events").size(), 1u);
    EXPECT_EQ(stored(ClientReportOutbox::kEventsKey), 1u);
    EXPECT_EQ(stored(ClientReportOutbox::kCrashesKey), 1u);
    EXPECT_FALSE(outbox().busy());
}

TEST_F(ReportGatewayTest, CrashCountsAsAcceptedOnlyOnATrueFlag) {
    GatewayReportSender sender(client->client);
    // A crash counts as taken only with code 0 and a JSON boolean true. The number 1, a missing
    // flag, data that is an array, and a true flag under code 4220 all give false, which keeps the
    // crash stored for another try.
    const struct {
        const char *name;
        json answer;
        bool accepted;
    } cases[] = {
        {"accepted true", {{"code", 0}, {"data", {{"accepted", true}}}}, true},
        {"accepted 1", {{"code", 0}, {"data", {{"accepted", 1}}}}, false},
        {"no flag", {{"code", 0}, {"data", json::object()}}, false},
        {"data not an object", {{"code", 0}, {"data", json::array({true})}}, false},
        {"refused", {{"code", 4220}, {"data", {{"accepted", true}}}}, false},
    };
    for (const auto &c : cases) {
        gw.configure({{"answers", {{"/client/crash", c.answer}}}});
        EXPECT_EQ(finishGateway(sender.sendCrash(Json{{"kind", "crash"}})), c.accepted) << c.name;
    }
}

TEST_F(ReportGatewayTest, EmptyBatchSendsNothing) {
    GatewayReportSender sender(client->client);
    EXPECT_FALSE(finishGateway(sender.sendEvents({})).has_value());
    EXPECT_EQ(requestsTo("/client/events").size(), 0u);
}

// A report request that fails everywhere must not report itself; any other
// request that fails everywhere is recorded.
TEST_F(ReportGatewayTest, UnreachableGatewayIsRecordedExceptForReports) {
    // The returned task is dropped, so nobody waits for the record to be written. That is why the
    // test later spins until it appears.
    EndpointPool::unreachableHook() = [this](const GwError &e) { (void)outbox().recordGatewayFailure(e); };
    finishGateway(outbox().record(failedStep(u"a"_s)));
    // Swapped in only after the step is stored; from here on the client's requests reach no
    // gateway.
    client->table({QString::fromLatin1(kSilent)});

    finishGateway(outbox().flushEvents());
    const json afterFlush = json::parse(store->strings.value(ClientReportOutbox::kEventsKey).toStdString());
    // Step a was not acknowledged and stays, and the failed flush added no record about itself.
    ASSERT_EQ(afterFlush.size(), 1u);
    EXPECT_EQ(afterFlush[0]["step"], "a");

    (void)finishGateway(client->client.checkVersion());
    // Two records are expected: the unsent step a at index 0 and the version check's failure at
    // index 1.
    ASSERT_TRUE(spinUntil([&] { return stored(ClientReportOutbox::kEventsKey) == 2; }));
    const json failure = json::parse(store->strings.value(ClientReportOutbox::kEventsKey).toStdString())[1];
    EXPECT_EQ(failure["flow"], "gw_req");
    EXPECT_EQ(failure["step"], "gw_all_endpoints_failed");
    EXPECT_EQ(failure["node"], "vps#7");
    EXPECT_GE(failure["detail"]["n"].get<int>(), 1);
}

// The subscription download reports its fetch and decrypt steps through the
// funnel session it is given; the 4004 refusal carries its business code.
TEST_F(ReportGatewayTest, SubscriptionDownloadReportsItsSteps) {
    auto session = SubscriptionFunnel::begin(SubFunnelTrigger::manual, outbox());
    const auto fetched = finishGateway(client->client.fetchSubscription(true, session.get()));
    ASSERT_TRUE(fetched.ok()) << fetched.error().toString().toStdString();
    // The caller reports the parse step itself, because the download ends with the decrypted text.
    session->parsed(fetched.value().yaml);

    gw.configure({{"subscriptionCode", 4004}});
    auto refused = SubscriptionFunnel::begin(SubFunnelTrigger::purchase, outbox());
    (void)finishGateway(client->client.fetchSubscription(true, refused.get()));

    const json r = json::parse(store->strings.value(ClientReportOutbox::kEventsKey).toStdString());
    // Three steps from the good download (fetch, decrypt, parse) and one from the refused
    // download, which stops at the fetch.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0]["step"], "sub_fetch");
    EXPECT_EQ(r[0]["detail"], (json{{"trigger", "manual"}, {"src", "net"}}));
    EXPECT_EQ(r[1]["step"], "sub_decrypt");
    EXPECT_EQ(r[1]["outcome"], "ok");
    EXPECT_EQ(r[2]["step"], "sub_parse");
    EXPECT_EQ(r[2]["detail"]["n"], 2);  // the stand-in's profile lists two nodes
    EXPECT_EQ(r[3]["flow_id"], refused->flowId().toStdString());
    EXPECT_EQ(r[3]["err_code"], "4004_no_plan");
    // The gateway did answer, so there is no failed network layer to name and the key is left out.
    EXPECT_FALSE(r[3].contains("layer"));
}
