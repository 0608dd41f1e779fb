#include "common/analytics/client_report_outbox.h"
#include "common/analytics/count_clash_proxies.h"
#include "common/analytics/subscription_funnel.h"
#include "common/connect_states/connect_flow_state.h"
#include "report_fakes.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

TEST(CountClashProxies, LineScan) {
    const struct {
        const char *name;
        QString text;
        std::optional<int> count;
    } cases[] = {
        {"block list with nested keys and lists",
         u"mixed-port: 7890\nproxies:\n  - name: a\n    type: ss\n    alpn:\n      - h2\n      - http/1.1\n"
         "  - name: b\n    type: vmess\n  - {name: c, type: trojan}\nproxy-groups:\n  - name: g\n"_s,
         3},
        {"flow list of two inline maps", u"proxies: [{name: a, type: ss}, {name: b, type: ss}]\nrules: []\n"_s, 2},
        {"empty flow list", u"proxies: []\n"_s, 0},
        {"plain word after the key", u"proxies: none\n  - name: a\n"_s, std::nullopt},
        {"comment after the key opens the list", u"proxies: # nodes\n- name: a\n- name: b\n"_s, 2},
        {"only an indented key", u"profile:\n  proxies:\n    - name: a\n"_s, std::nullopt},
        {"ended by the next top-level key", u"proxies:\n  - a\n  - b\nrules:\n  - c\n"_s, 2},
        {"a tab-indented non-item line ends it", u"proxies:\n  - a\n\tkey: x\n  - b\n"_s, 1},
        {"items of another indentation are not counted", u"proxies:\n  - a\n    - nested\n - odd\n  - b\n"_s, 2},
        {"blank lines inside the list", u"proxies:\n  - a\n\n   \n  - b\n"_s, 2},
        {"CR and CRLF line ends", u"proxies:\r\n  - a\r  - b\r\n"_s, 2},
        {"key with nothing under it", u"proxies:\nrules: []\n"_s, 0},
        {"no proxies key", u"mode: rule\n"_s, std::nullopt},
        {"only blanks", u"  \n\t\n"_s, std::nullopt},
        {"spaces before the colon", u"proxies  :\n  - a\n"_s, 1},
    };
    for (const auto &c : cases) EXPECT_EQ(countClashProxies(c.text), c.count) << c.name;
}

TEST(SubFetchBizErrCode, Codes) {
    const struct {
        std::optional<int> code;
        std::optional<QString> text;
    } cases[] = {
        {std::nullopt, std::nullopt},   {0, std::nullopt},         {3, u"3_upstream"_s},
        {4001, u"4001_device_limit"_s}, {4002, u"4002_revoked"_s}, {4003, u"4003_reauth"_s},
        {4004, u"4004_no_plan"_s},      {-1, u"biz_-1"_s},         {5000, u"biz_5000"_s},
    };
    for (const auto &c : cases) EXPECT_EQ(subFetchBizErrCode(c.code), c.text) << c.code.value_or(0);
}

namespace {

class FunnelTest : public ::testing::Test {
protected:
    FunnelTest() : store(std::make_shared<MemoryReportStore>()), reports(store) {}
    ~FunnelTest() override { setConnectFlowIdSource({}); }

    Json records() const {
        return Json::parse(store->strings.value(ClientReportOutbox::kEventsKey, u"[]"_s).toStdString());
    }

    pelko::testing::FakeClock clock;
    std::shared_ptr<MemoryReportStore> store;
    TestOutbox reports;
    ClientReportOutbox &outbox = reports.outbox;
};

}  // namespace

TEST_F(FunnelTest, EachStepIsRecordedOnceWithTheTrigger) {
    auto session = SubscriptionFunnel::begin(SubFunnelTrigger::bootRetry, outbox);
    EXPECT_EQ(session->flow(), u"subscribe"_s);
    session->fetchOk(120);
    session->decryptOk(4);
    session->parsed(u"proxies: []\n"_s);  // no nodes
    session->parseFailed();               // the later, general failure is not recorded
    session->fetchFail(std::nullopt, 4002);

    const Json r = records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["step"], "sub_fetch");
    EXPECT_EQ(r[0]["outcome"], "ok");
    EXPECT_EQ(r[0]["elapsed_ms"], 120);
    EXPECT_EQ(r[0]["detail"], (Json{{"trigger", "boot_retry"}, {"src", "net"}}));
    EXPECT_EQ(r[0]["flow"], "subscribe");
    EXPECT_EQ(r[0]["flow_id"], session->flowId().toStdString());
    EXPECT_EQ(r[2]["step"], "sub_parse");
    EXPECT_EQ(r[2]["outcome"], "fail");
    EXPECT_EQ(r[2]["err_code"], "empty_nodes");
    EXPECT_EQ(r[2]["detail"], (Json{{"trigger", "boot_retry"}, {"n", 0}, {"bytes", 12}}));
}

TEST_F(FunnelTest, FetchFailures) {
    const struct {
        const char *name;
        std::optional<GwError> error;
        std::optional<int> bizCode;
        bool fromCache;
        const char *errCode;
        std::optional<const char *> layer;
        Json detail;
    } cases[] = {
        {"refused by the gateway", std::nullopt, 4002, false, "4002_revoked", std::nullopt, {{"trigger", "manual"}}},
        {"business code wins over the error",
         GwError::platform(GwError::Kind::tlsHandshake, u"x"_s),
         4004,
         false,
         "4004_no_plan",
         std::nullopt,
         {{"trigger", "manual"}}},
        {"TLS failure",
         GwError::platform(GwError::Kind::tlsHandshake, u"handshake failed"_s),
         std::nullopt,
         false,
         "tls_handshake",
         "tls",
         {{"trigger", "manual"}}},
        {"stale cache served",
         GwError::platform(GwError::Kind::tlsHandshake, u"x"_s),
         std::nullopt,
         true,
         "tls_handshake",
         "tls",
         {{"trigger", "manual"}, {"fallback", "stale_cache"}}},
    };
    for (const auto &c : cases) {
        store->strings.clear();
        TestOutbox fresh(store);
        auto session = SubscriptionFunnel::begin(SubFunnelTrigger::manual, fresh.outbox);
        session->fetchFail(c.error, c.bizCode, 300, c.fromCache);
        const Json r = Json::parse(store->strings.value(ClientReportOutbox::kEventsKey).toStdString())[0];
        EXPECT_EQ(r["err_code"], c.errCode) << c.name;
        EXPECT_EQ(r.contains("layer"), c.layer.has_value()) << c.name;
        if (c.layer) {
            EXPECT_EQ(r["layer"], *c.layer) << c.name;
        }
        EXPECT_EQ(r["detail"], c.detail) << c.name;
        EXPECT_EQ(r["elapsed_ms"], 300) << c.name;
    }
}

TEST_F(FunnelTest, DecryptAndParseSteps) {
    auto session = SubscriptionFunnel::begin(SubFunnelTrigger::diag, outbox);
    session->decryptFail(7);
    session->parsed(u"mode: rule\n"_s);
    Json r = records();
    EXPECT_EQ(r[0]["err_code"], "decrypt_failed");
    EXPECT_EQ(r[0]["layer"], "verify");
    EXPECT_EQ(r[1]["err_code"], "parse_failed");
    EXPECT_EQ(r[1]["detail"]["n"], -1);

    auto cached = SubscriptionFunnel::begin(SubFunnelTrigger::boot, outbox);
    cached->decryptSkipped();
    cached->parsed(u"proxies:\n  - a\n"_s);
    r = records();
    EXPECT_EQ(r[2]["outcome"], "skip");
    EXPECT_EQ(r[2]["err_code"], "cached");
    EXPECT_EQ(r[3]["outcome"], "ok");
    EXPECT_FALSE(r[3].contains("err_code"));
}

TEST_F(FunnelTest, ConnectTriggerJoinsTheRunningAttempt) {
    auto alone = SubscriptionFunnel::begin(SubFunnelTrigger::connect, outbox);
    EXPECT_EQ(alone->flow(), u"subscribe"_s);
    EXPECT_EQ(alone->flowId().size(), 32);

    const QString running = u"aaaaaaaabbbbbbbbccccccccdddddddd"_s;
    setConnectFlowIdSource([&] { return running; });
    auto joined = SubscriptionFunnel::begin(SubFunnelTrigger::connect, outbox);
    EXPECT_EQ(joined->flow(), u"connect"_s);
    EXPECT_EQ(joined->flowId(), running);
    auto manual = SubscriptionFunnel::begin(SubFunnelTrigger::manual, outbox);
    EXPECT_EQ(manual->flow(), u"subscribe"_s);
    EXPECT_NE(manual->flowId(), alone->flowId());
}

TEST_F(FunnelTest, GuardSaveReportsAndPassesTheOutcomeOn) {
    auto session = SubscriptionFunnel::begin(SubFunnelTrigger::boot, outbox);
    auto saved = session->guardSave<int>([this]() -> QCoro::Task<int> {
        clock.advance(25ms);
        co_return 7;
    });
    EXPECT_EQ(awaitTask(saved, 5s), 7);
    EXPECT_EQ(records()[0]["step"], "profile_save");
    EXPECT_EQ(records()[0]["elapsed_ms"], 25);

    auto other = SubscriptionFunnel::begin(SubFunnelTrigger::boot, outbox);
    auto failing = other->guardSave<int>([]() -> QCoro::Task<int> {
        throw std::runtime_error("disk full");
        co_return 0;
    });
    EXPECT_THROW(awaitTask(failing, 5s), std::runtime_error);
    EXPECT_EQ(records()[1]["outcome"], "fail");
    EXPECT_EQ(records()[1]["err_code"], "save_failed");
}
