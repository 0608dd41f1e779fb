// The data probe against real loopback servers: scripted bodies, stalls,
// refused targets, the mixed port as an HTTP proxy, the whole-probe limit
// that aborts the transfer, and the connect and response allowances on the
// fake clock; and the search for the client's own TUN adapter.

#include "manager/connect_flow/connection_probes.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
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

// Moves the fake clock on in small steps, letting the sockets and the
// client's network thread catch up between them, until the task ends; none
// when it has not ended after `upTo` of fake time.
std::optional<DataProbeResult> stepUntilDone(pelko::testing::FakeClock &clock, QCoro::Task<DataProbeResult> &task,
                                             std::chrono::milliseconds upTo) {
    for (auto passed = 0ms; passed < upTo && !task.isReady(); passed += 100ms) {
        clock.advance(100ms);
        spinUntil([&] { return task.isReady(); }, 10ms);
    }
    if (!task.isReady()) return std::nullopt;
    return takeFinished(task);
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

// The connect allowance alone: a proxy that takes the connection but never
// opens the tunnel holds the first target for the connect limit only.
TEST(DataProbe, ATunnelThatNeverOpensCostsTheConnectLimitOnly) {
    pelko::testing::FakeClock clock;
    LoopbackHttpServer proxy([](const HttpRequestSeen &req) {
        if (req.method == "CONNECT") return HttpReply::hang();
        return HttpReply::ok(QByteArray(20000, 'p'));
    });
    ProbeOptions o;
    o.targets = QList<QUrl>{QUrl(u"https://first.invalid/1MB"_s), QUrl(u"http://second.invalid/10MB.zip"_s)};
    o.mixedPort = proxy.port();
    o.limits.connect = 2s;
    o.limits.response = 8s;
    auto task = probeRealData(ProbeVia::mixed, o);
    ASSERT_TRUE(spinUntil([&] { return proxy.requests().size() == 1; }));
    drainEvents();
    clock.advance(2s);
    ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 5s)) << "the first target still holds the probe";
    const auto r = takeFinished(task);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(proxy.requests().size(), 2);
    EXPECT_EQ(proxy.requests()[1].target, "http://second.invalid/10MB.zip");
}

// The response allowance starts when the request is out, not when the
// connection began, and is not added to the connect one: a target that
// stalls before its headers hands over to the next after about the
// response limit.
TEST(DataProbe, ATargetStallingBeforeItsHeadersCostsTheResponseLimitOnly) {
    pelko::testing::FakeClock clock;
    std::optional<std::chrono::milliseconds> secondAt;
    LoopbackHttpServer server([&](const HttpRequestSeen &req) {
        if (req.target == "/stall") return HttpReply::hang();
        secondAt = clock.monotonic();
        return HttpReply::ok(QByteArray(20000, 'd'));
    });
    ProbeOptions o;
    o.targets = QList<QUrl>{urlOf(server, "/stall"), urlOf(server, "/data")};
    o.limits.connect = 8s;
    o.limits.response = 2s;
    o.overall = 20s;
    auto task = probeRealData(ProbeVia::direct, o);
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    const auto r = stepUntilDone(clock, task, 20s);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok);
    ASSERT_TRUE(secondAt);
    EXPECT_GE(*secondAt, 2s);
    EXPECT_LT(*secondAt, 8s);  // the connect limit did not run on, nor the two back to back
}

// With the default allowances inside the callers' 20 s: a first target that
// stalls before its headers leaves the second its full time.
TEST(DataProbe, AStalledFirstTargetLeavesTheNextItsTimeWithinTheOuterLimit) {
    pelko::testing::FakeClock clock;
    LoopbackHttpServer server([](const HttpRequestSeen &req) {
        if (req.target == "/stall") return HttpReply::hang();
        return stallAfter(8000);
    });
    ProbeOptions o;
    o.targets = QList<QUrl>{urlOf(server, "/stall"), urlOf(server, "/slow")};
    o.overall = 20s;
    auto task = probeRealData(ProbeVia::direct, o);
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    const auto r = stepUntilDone(clock, task, 25s);
    ASSERT_TRUE(r);
    // 8 s for the first target and the second's 6 s chunk gap: inside the
    // outer limit, so the second target's bytes and time-out are the answer.
    EXPECT_NE(*r, probeTimeoutResult());
    EXPECT_EQ(r->bytes, 8000);
    EXPECT_EQ(r->errCode, u"timeout"_s);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(TunAdapterSearch, FindsTheAdapterByBrandOrByTheInterfaceNameOfItsDevice) {
    const QHostAddress v4(u"198.18.0.1"_s);
    struct Row {
        const char *name;
        QList<InterfaceInfo> interfaces;
        QString device;
        std::optional<QString> found;
    };
    const Row rows[] = {
        {"branded, any device",
         {{u"eth0"_s, {QHostAddress(u"192.168.1.2"_s)}}, {u"Pelko VPN 2"_s, {v4}}},
         u"tun7"_s,
         u"198.18.0.1"_s},
        {"a valid device name is the interface name", {{u"tun7"_s, {v4}}}, u"tun7"_s, u"198.18.0.1"_s},
        {"another tunnel is not ours", {{u"tun7"_s, {v4}}}, u"tun8"_s, std::nullopt},
#if defined(Q_OS_LINUX)
        {"the default device", {{u"eth0"_s, {}}, {u"pelkotun"_s, {v4}}}, u"Pelko VPN"_s, u"198.18.0.1"_s},
        {"no device given: the default", {{u"pelkotun"_s, {}}}, QString(), QString()},
        {"a device set to a valid name is not the stand-in", {{u"pelkotun"_s, {v4}}}, u"tun7"_s, std::nullopt},
#endif
    };
    for (const Row &row : rows) EXPECT_EQ(ownTunAdapterIpIn(row.interfaces, row.device), row.found) << row.name;
}
