// The data probe against real loopback servers: scripted bodies, stalls,
// refused targets, the mixed port as an HTTP proxy and the whole-probe limit
// that aborts the transfer.

#include "manager/connection_probes.h"
#include "support/event_loop.h"
#include "support/free_port.h"
#include "support/loopback_http_server.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;

namespace {

QUrl urlOf(const LoopbackHttpServer &server, const char *path) {
    return QUrl(QString::fromLatin1(server.base() + path));
}

// A target that sends the head of a 32 KiB answer and then nothing more.
HttpReply stallAfter(int bytes) {
    return HttpReply::raw("HTTP/1.1 206 Partial Content\r\nContent-Length: 32768\r\n\r\n" + QByteArray(bytes, 'x'));
}

ProbeOptions fast(QList<QUrl> targets) {
    ProbeOptions o;
    o.targets = std::move(targets);
    o.limits.connect = 1s;
    o.limits.response = 1s;
    o.limits.chunkGap = 300ms;
    return o;
}

DataProbeResult run(ProbeVia via, ProbeOptions options) {
    auto task = probeRealData(via, std::move(options));
    return awaitTask(task, 15s);
}

}  // namespace

TEST(DataProbe, AnErrorPageOfEnoughBytesCounts) {
    LoopbackHttpServer server(
        [](const HttpRequestSeen &) { return HttpReply::withStatus(500, QByteArray(20000, 'e')); });
    const auto r = run(ProbeVia::direct, fast({urlOf(server, "/one")}));
    EXPECT_TRUE(r.ok);
    EXPECT_GE(r.bytes, 16384);
    EXPECT_EQ(r.layer, GwLayer::none);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].headers.value("range"), "bytes=0-32767");
}

TEST(DataProbe, KeepsTheBestShortReadAndTheFirstError) {
    LoopbackHttpServer server([](const HttpRequestSeen &req) {
        if (req.target == "/short") return HttpReply::ok(QByteArray(10000, 's'));
        return HttpReply::ok(QByteArray(5000, 't'));
    });
    const auto closed = pelko::testing::freeLoopbackPort();
    const auto r =
        run(ProbeVia::direct,
            fast({urlOf(server, "/short"), QUrl(u"http://127.0.0.1:%1/x"_s.arg(closed)), urlOf(server, "/five")}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.bytes, 10000);
    EXPECT_EQ(r.errCode, u"http_error"_s);  // the first target's short read
    EXPECT_EQ(r.layer, GwLayer::http);
}

TEST(DataProbe, AsksForItsRangeOnlyAndPassesOnIt) {
    LoopbackHttpServer server(
        [](const HttpRequestSeen &req) { return HttpReply::ranged(req, QByteArray(100'000, 'r')); });
    const auto r = run(ProbeVia::direct, fast({urlOf(server, "/big")}));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, 32768);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().headers.value("range"), "bytes=0-32767");
}

TEST(DataProbe, AStalledBodyIsATimeOutWhoseBytesStillCount) {
    LoopbackHttpServer server([](const HttpRequestSeen &) { return stallAfter(8000); });
    const auto r = run(ProbeVia::direct, fast({urlOf(server, "/stall")}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.bytes, 8000);
    EXPECT_EQ(r.errCode, u"timeout"_s);
    EXPECT_EQ(r.layer, GwLayer::proxy);  // bytes came, yet no layer was to blame
}

TEST(DataProbe, GoesThroughTheMixedPortAsAnHttpProxy) {
    LoopbackHttpServer mixed([](const HttpRequestSeen &) { return HttpReply::ok(QByteArray(20000, 'm')); });
    ProbeOptions o = fast({QUrl(u"http://download.invalid/10MB.zip"_s)});
    o.mixedPort = mixed.port();
    const auto r = run(ProbeVia::mixed, o);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(mixed.requests().size(), 1);
    EXPECT_EQ(mixed.requests()[0].target, "http://download.invalid/10MB.zip");

    const auto direct = run(ProbeVia::direct, fast({QUrl(u"http://download.invalid/10MB.zip"_s)}));
    EXPECT_FALSE(direct.ok);  // the name resolves only behind the proxy
    EXPECT_EQ(direct.bytes, 0);
}

TEST(DataProbe, TheWholeProbeLimitAbortsTheTransfer) {
    LoopbackHttpServer server([](const HttpRequestSeen &) { return HttpReply::hang(); });
    ProbeOptions o = fast({urlOf(server, "/never")});
    o.limits.connect = 5s;
    o.limits.response = 5s;
    o.overall = 300ms;
    const auto r = run(ProbeVia::direct, o);
    EXPECT_EQ(r, probeTimeoutResult());
    EXPECT_TRUE(spinUntil([&] { return server.openConnections() == 0; }, 3s));
}
