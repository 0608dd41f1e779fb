#include "support/loopback_http_server.h"
#include "support/task_await.h"

#include "common/request/request.h"
#include "support/request_fakes.h"
#include "common/request/request_targets.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;

namespace {

// Each service's answer in the shape its reader expects, at the place it holds.
QByteArray goodAnswer(int service, const QByteArray &ip) {
    switch (service) {
    case 1:
    case 3:
    case 6:
        return R"({"ip":")" + ip + R"(","country_code":"DE"})";
    case 2:
    case 4:
        return R"({"ip":")" + ip + R"(","cc":"DE"})";
    case 5:
        return R"({"query":")" + ip + R"(","countryCode":"DE"})";
    default:
        return R"({"ip":")" + ip + R"(","country":"DE"})";
    }
}

class CheckIpTest : public ::testing::Test {
protected:
    CheckIpTest() {
        saved = RequestTargets::current();
        RequestTargets t;
        for (int i = 0; i < RequestTargets::ipServiceCount; ++i)
            t.ipCheckUrls[size_t(i)] = QString::fromLatin1(server.base()) + u"/s"_s + QString::number(i + 1);
        RequestTargets::install(t);
        for (int i = 1; i <= 7; ++i) replies[i] = HttpReply::hang();
    }
    ~CheckIpTest() override {
        RequestTargets::install(saved);
        // Let aborted requests finish before the clients go.
        spinUntil([this] { return server.openConnections() == 0; }, 5s);
    }

    RequestTargets saved;
    QMap<int, HttpReply> replies;
    LoopbackHttpServer server{
        [this](const HttpRequestSeen &r) { return replies.value(r.target.mid(2).toInt(), HttpReply::hang()); }};
    FakeRequestHost host;
    FakeSubscriptionSource subscriptions;
    Request request{host, subscriptions, Request::Timings{10s}};
};

}  // namespace

TEST_F(CheckIpTest, EachServiceIsReadInItsOwnShape) {
    for (int service = 1; service <= 7; ++service) {
        for (int i = 1; i <= 7; ++i) replies[i] = HttpReply::withStatus(503);
        replies[service] = HttpReply::ok(goodAnswer(service, "10.0.0." + QByteArray::number(service)));
        auto task = request.checkIp();
        const auto r = awaitTask(task);
        ASSERT_TRUE(r.isSuccess()) << service;
        ASSERT_TRUE(r.data.has_value()) << "service " << service << " not read";
        EXPECT_EQ(r->ip, u"10.0.0.%1"_s.arg(service));
        EXPECT_EQ(r->countryCode, u"DE"_s);
    }
}

TEST_F(CheckIpTest, FirstProperAnswerWinsAndTheRestAreCancelled) {
    replies[2] = HttpReply::ok(R"({"ip":"1.1.1.1"})");  // the reader cannot read it: a failure
    replies[4] = HttpReply::withStatus(500, goodAnswer(4, "4.4.4.4"));
    replies[6] = HttpReply::drop();
    HttpReply slow = HttpReply::ok(goodAnswer(7, "7.7.7.7"));
    slow.delay = 150ms;
    replies[7] = slow;
    HttpReply late = HttpReply::ok(goodAnswer(3, "3.3.3.3"));
    late.delay = 3000ms;
    replies[3] = late;
    // 1 and 5 never answer.

    auto task = request.checkIp();
    const auto r = awaitTask(task);
    ASSERT_TRUE(r.isSuccess());
    ASSERT_TRUE(r.data.has_value());
    EXPECT_EQ(r->ip, u"7.7.7.7"_s);
    // The services still running are aborted: their connections close.
    EXPECT_TRUE(spinUntil([this] { return server.openConnections() == 0; }, 5s));
}

TEST_F(CheckIpTest, AllFailingIsSuccessWithoutData) {
    replies[1] = HttpReply::withStatus(404);
    replies[2] = HttpReply::ok("not json");
    replies[3] = HttpReply::ok("[1,2]");
    replies[4] = HttpReply::ok("");
    replies[5] = HttpReply::drop();
    replies[6] = HttpReply::withStatus(204);
    replies[7] = HttpReply::ok(R"({"ip":1,"country":"DE"})");
    auto task = request.checkIp();
    const auto r = awaitTask(task);
    EXPECT_TRUE(r.isSuccess());
    EXPECT_FALSE(r.data.has_value());
    EXPECT_EQ(r.message, QString());
}

TEST_F(CheckIpTest, SilentServicesEndAtTheTimeLimit) {
    pelko::testing::FakeClock clock;
    auto task = request.checkIp();
    // The network stack opens at most six connections to one host; the
    // seventh request waits for one of them, its time limit already running.
    ASSERT_TRUE(spinUntil([this] { return server.requests().size() >= 6; }));
    clock.advance(9'999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    clock.advance(1ms);
    const auto r = awaitTask(task, 5s);
    EXPECT_TRUE(r.isSuccess());
    EXPECT_FALSE(r.data.has_value());
}

TEST_F(CheckIpTest, CancelledTokenGivesCancelledAndIsSpent) {
    auto token = CancelToken::create();
    auto task = request.checkIp(token);
    // The network stack opens at most six connections to one host; the
    // seventh request waits for one of them, its time limit already running.
    ASSERT_TRUE(spinUntil([this] { return server.requests().size() >= 6; }));
    token->cancel();
    const auto r = awaitTask(task, 5s);
    EXPECT_TRUE(r.isError());
    EXPECT_EQ(r.message, u"cancelled"_s);

    // A token is cancelled after every check, so a finished check's token is spent.
    replies[1] = HttpReply::ok(goodAnswer(1, "9.9.9.9"));
    auto fresh = CancelToken::create();
    auto second = request.checkIp(fresh);
    EXPECT_TRUE(awaitTask(second).isSuccess());
    EXPECT_TRUE(fresh->isCancelled());
}
