// The link against a scripted engine: framing, pairing by id, time limits,
// replacement of the attached socket and shutdown.

#include "core/core_event_manager.h"
#include "common/future_ext.h"
#include "common/task/decode_json_task.h"
#include "core/core_service.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/scripted_engine.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

struct Recorder final : CoreEventListener {
    Recorder() { CoreEventManager::instance().addListener(this); }
    ~Recorder() override { CoreEventManager::instance().removeListener(this); }
    void onLog(const Log &log) override {
        ++logs;
        payloads.push_back(log.payload);
    }
    void onDelay(const Delay &d) override { delays.push_back(d); }
    void onRequest(const TrackerInfo &) override {}
    void onLoaded(const QString &name) override { loaded.push_back(name); }
    void onCrash(const QString &message) override { crashes.push_back(message); }
    int logs = 0;
    QStringList payloads;
    QList<Delay> delays;
    QStringList loaded;
    QStringList crashes;
};

Json parseLine(const std::optional<std::string> &line) { return line ? Json::parse(*line) : Json(); }

std::string reply(const Json &request, const Json &data, const char *extra = "") {
    Json j = {{"method", request["method"]}, {"data", data}, {"id", request["id"]}};
    std::string s = j.dump();
    s.insert(s.size() - 1, extra);
    return s;
}

class CoreLinkTest : public ::testing::Test {
protected:
    CoreLinkTest() {
        CoreServiceOptions o;
        o.helperPort = 1;  // nothing listens there: the helper is never verified
        o.corePath = QStringLiteral("/nonexistent/PelkoClientCore");
        service = std::make_unique<CoreService>(o);
        auto p = QCoro::waitFor(service->listenPort());
        port = p.value_or(0);
    }
    bool attach(ScriptedEngine &e) {
        return e.connectTo(port) && spinUntil([&] { return service->isCompleted(); });
    }
    std::unique_ptr<CoreService> service;
    quint16 port = 0;
};

TEST_F(CoreLinkTest, FramingAndOutOfOrderRepliesPairById) {
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto a = service->isInit();
    auto b = service->getMemory();
    const Json ra = parseLine(engine.readLine());
    const Json rb = parseLine(engine.readLine());
    ASSERT_EQ(ra["method"], "getIsInit");
    EXPECT_TRUE(ra["data"].is_null());
    EXPECT_TRUE(QString::fromStdString(ra["id"]).startsWith(QStringLiteral("getIsInit#")));
    ASSERT_EQ(rb["method"], "getMemory");

    // Blank, non-JSON, unknown-method and bad-code lines are dropped; the
    // reply to b comes first, split over reads and ended by "\r\n".
    const std::string rbText = reply(rb, "4096");
    engine.sendRaw("\n  \r\nnot json\n{\"method\":\"nope\",\"id\":\"x\"}\n" + reply(ra, true, ",\"code\":7") + "\n");
    engine.sendRaw(rbText.substr(0, 10));
    spinFor(30ms);  // a window, not a wait: half a line must not settle b in it
    EXPECT_FALSE(b.isReady());
    engine.sendRaw(rbText.substr(10) + "\r\n");
    EXPECT_EQ(QCoro::waitFor(b), QStringLiteral("4096"));
    EXPECT_FALSE(a.isReady());  // the bad-code reply did not count
    engine.sendRaw(reply(ra, true) + "\r");
    EXPECT_TRUE(QCoro::waitFor(a));
    EXPECT_EQ(service->pendingCount(), 0);
}

// The operations without data: each sends its own wire name with null data
// and reads a reply of its kind; the fire-and-forget ones only send.
TEST_F(CoreLinkTest, OperationsWithoutDataSendTheirWireNames) {
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    using Flag = QCoro::Task<bool> (CoreHandlerInterface::*)();
    using Text = QCoro::Task<QString> (CoreHandlerInterface::*)();
    using Fire = void (CoreHandlerInterface::*)();
    const std::vector<std::pair<Flag, std::string>> flags = {
        {&CoreHandlerInterface::isInit, "getIsInit"},
        {&CoreHandlerInterface::forceGc, "forceGc"},
        {&CoreHandlerInterface::closeConnections, "closeConnections"},
        {&CoreHandlerInterface::resetConnections, "resetConnections"},
        {&CoreHandlerInterface::startListener, "startListener"},
        {&CoreHandlerInterface::stopListener, "stopListener"},
        {&CoreHandlerInterface::crash, "crash"},
    };
    // The request line the engine reads next: the wire name, no data.
    const auto sent = [&](const std::string &wire) {
        const Json r = parseLine(engine.readLine());
        EXPECT_EQ(r["method"], wire);
        EXPECT_TRUE(r["data"].is_null()) << wire;
        return r;
    };
    for (const auto &[operation, wire] : flags) {
        auto answer = ((*service).*operation)();
        engine.sendLine(reply(sent(wire), true));
        EXPECT_TRUE(QCoro::waitFor(answer)) << wire;
    }
    const std::vector<std::pair<Text, std::string>> texts = {
        {&CoreHandlerInterface::getConnections, "getConnections"},
        {&CoreHandlerInterface::getExternalProviders, "getExternalProviders"},
        {&CoreHandlerInterface::getMemory, "getMemory"},
    };
    for (const auto &[operation, wire] : texts) {
        auto answer = ((*service).*operation)();
        engine.sendLine(reply(sent(wire), wire));
        EXPECT_EQ(QCoro::waitFor(answer), QString::fromStdString(wire));
    }
    const std::vector<std::pair<Fire, std::string>> fired = {
        {&CoreHandlerInterface::resetTraffic, "resetTraffic"},
        {&CoreHandlerInterface::startLog, "startLog"},
        {&CoreHandlerInterface::stopLog, "stopLog"},
    };
    for (const auto &[operation, wire] : fired) {
        ((*service).*operation)();
        engine.sendLine(reply(sent(wire), true));
    }
}

TEST_F(CoreLinkTest, WrongKindOfReplyGivesTheDefaultAtOnce) {
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto ok = service->startListener();
    auto text = service->validateConfig(QStringLiteral("/p"));
    const Json r1 = parseLine(engine.readLine());
    const Json r2 = parseLine(engine.readLine());
    engine.sendLine(reply(r1, "yes"));
    engine.sendLine(reply(r2, 42));
    EXPECT_TRUE(spinUntil([&] { return ok.isReady() && text.isReady(); }, 2s));
    EXPECT_FALSE(QCoro::waitFor(ok));
    EXPECT_EQ(QCoro::waitFor(text), QString());
}

TEST_F(CoreLinkTest, EventsReachListenersAndBadOnesAreAbandoned) {
    Recorder rec;
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    engine.sendLine(R"({"method":"message","data":{"type":"loaded","data":"prov"},"id":""})");
    engine.sendLine(R"({"method":"message","data":"not an object","id":""})");
    engine.sendLine(R"({"method":"message","data":{"type":"boom","data":1},"id":""})");
    engine.sendLine(R"({"method":"message","data":{"type":"log","data":{"LogLevel":"error","Payload":"p"}},"id":""})");
    engine.sendLine(R"({"method":"message","data":{"type":"log","data":{"LogLevel":"loud"}},"id":""})");
    engine.sendLine(R"({"method":"message","data":{"type":"delay","data":{"name":"n","url":"u","value":5}},"id":""})");
    ASSERT_TRUE(spinUntil([&] { return rec.delays.size() == 1; }));
    EXPECT_EQ(rec.loaded, QStringList{QStringLiteral("prov")});
    EXPECT_EQ(rec.logs, 1);  // the log of an unknown level did not decode
    EXPECT_EQ(rec.delays.front().value, 5);
}

// Replies short and long (read in a worker) and events, in several scripts,
// cut by the reads inside their characters.
TEST_F(CoreLinkTest, TextsArriveWholeWhereverTheReadsCutThem) {
    Recorder rec;
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto shortReply = service->getMemory();
    auto longReply = service->getConnections();
    const Json rs = parseLine(engine.readLine());
    const Json rl = parseLine(engine.readLine());
    const QString word = QStringLiteral("中文 é 😀 ");
    const QString many = word.repeated(10'000);
    const std::string shortLine = reply(rs, word.toStdString()) + "\n";
    const std::string longLine = reply(rl, many.toStdString()) + "\n";
    const std::string event =
        R"({"method":"message","data":{"type":"log","data":{"LogLevel":"info","Payload":"é 中 😀"}},"id":""})"
        "\n";
    for (size_t at = 0; at < shortLine.size(); at += 5) ASSERT_TRUE(engine.sendRaw(shortLine.substr(at, 5)));
    for (size_t at = 0; at < longLine.size(); at += 4093) ASSERT_TRUE(engine.sendRaw(longLine.substr(at, 4093)));
    for (size_t at = 0; at < event.size(); at += 3) ASSERT_TRUE(engine.sendRaw(event.substr(at, 3)));
    EXPECT_EQ(QCoro::waitFor(shortReply), word);
    EXPECT_EQ(QCoro::waitFor(longReply), many);
    ASSERT_TRUE(spinUntil([&] { return rec.logs == 1; }));
    EXPECT_EQ(rec.payloads, QStringList{QStringLiteral("é 中 😀")});
}

TEST_F(CoreLinkTest, LateReplyIsDroppedAndSchedulerPolicyFails) {
    pelko::testing::FakeClock clock;
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto policy = service->schedulerPolicy(Json::object());
    const Json r = parseLine(engine.readLine());
    EXPECT_TRUE(r["data"].is_string());
    clock.advance(3001ms);
    ASSERT_TRUE(spinUntil([&] { return policy.isReady(); }));
    const auto result = QCoro::waitFor(policy);
    EXPECT_EQ(result.message, QStringLiteral("schedulerPolicy ACK unavailable"));
    EXPECT_EQ(service->pendingCount(), 0);
    engine.sendLine(reply(r, "late"));  // finds no entry
    spinFor(20ms);                      // a window, not a wait: the late reply must not make one
    EXPECT_EQ(service->pendingCount(), 0);
}

TEST_F(CoreLinkTest, SilentPeerEndsRequestsByTheirLimits) {
    pelko::testing::FakeClock clock;
    // No socket: 10 s for the socket, then null; nothing is written.
    auto early = service->getConnections();
    clock.advance(9999ms);
    drainEvents();
    EXPECT_FALSE(early.isReady());
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return early.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(early), QString());

    // Attached but silent: 180 s for the reply.
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto silent = service->getTraffic(true);
    const Json r = parseLine(engine.readLine());
    EXPECT_EQ(r["data"], true);
    clock.advance(179'999ms);
    drainEvents();
    EXPECT_FALSE(silent.isReady());
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return silent.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(silent), QString());
}

// One timer serves every open request: a shorter limit that comes later ends
// first, each ends at its own time whatever ended before it, and the timer
// goes once nothing is open.
TEST_F(CoreLinkTest, RequestsEndByTheirOwnLimitsWhateverTheirOrder) {
    pelko::testing::FakeClock clock;
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto five = service->getTraffic(true, 5s);
    auto one = service->getTraffic(true, 1s);
    auto three = service->getTotalTraffic(true, 3s);
    const Json rFive = parseLine(engine.readLine());
    for (int i = 0; i < 2; ++i) engine.readLine();
    EXPECT_EQ(clock.activeTimers(), 1);

    clock.advance(999ms);
    drainEvents();
    EXPECT_FALSE(one.isReady());
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return one.isReady(); }));
    EXPECT_FALSE(three.isReady());
    EXPECT_FALSE(five.isReady());

    clock.advance(2s);
    ASSERT_TRUE(spinUntil([&] { return three.isReady(); }));
    EXPECT_FALSE(five.isReady());
    EXPECT_EQ(service->pendingCount(), 1);

    engine.sendLine(reply(rFive, "7"));
    EXPECT_EQ(QCoro::waitFor(five), QStringLiteral("7"));
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST_F(CoreLinkTest, AnOwnLimitCoversTheSocketWaitAndTheReply) {
    pelko::testing::FakeClock clock;
    auto delay = service->asyncTestDelay(QStringLiteral("http://t"), QStringLiteral("n"));
    clock.advance(2500ms);
    ScriptedEngine second;
    ASSERT_TRUE(attach(second));
    const Json d = parseLine(second.readLine());
    EXPECT_EQ(Json::parse(d["data"].get<std::string>()),
              Json::parse(R"({"proxy-name":"n","timeout":5000,"test-url":"http://t"})"));
    clock.advance(3499ms);
    drainEvents();
    EXPECT_FALSE(delay.isReady());
    clock.advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return delay.isReady(); }));
}

TEST_F(CoreLinkTest, NewConnectionReplacesTheAttachedOneWithoutDisconnectingIt) {
    Recorder rec;
    ScriptedEngine first;
    ASSERT_TRUE(attach(first));
    ScriptedEngine second;
    ASSERT_TRUE(second.connectTo(port));
    ASSERT_TRUE(first.waitForClose());
    // A window, not a wait: the old socket's end must neither disconnect the
    // new engine nor raise a crash within it.
    spinFor(50ms);
    EXPECT_TRUE(service->isConnected());
    EXPECT_TRUE(rec.crashes.isEmpty());
    auto gc = service->forceGc();
    const Json r = parseLine(second.readLine());
    ASSERT_EQ(r["method"], "forceGc");
    second.sendLine(reply(r, true));
    EXPECT_TRUE(QCoro::waitFor(gc));

    // The attached socket's end raises "socket done".
    second.close();
    ASSERT_TRUE(spinUntil([&] { return !rec.crashes.isEmpty(); }));
    EXPECT_EQ(rec.crashes, QStringList{QStringLiteral("socket done")});
    EXPECT_FALSE(service->isConnected());
}

// The clock never moves: a request sent on a connection another one replaced
// ends because its connection went, not by its limit; the new one serves.
TEST_F(CoreLinkTest, ARequestOnAReplacedConnectionEndsAtOnce) {
    pelko::testing::FakeClock clock;
    ScriptedEngine first;
    ASSERT_TRUE(attach(first));
    auto traffic = service->getTraffic(true);
    auto gc = service->forceGc();
    ASSERT_TRUE(first.readLine());
    ASSERT_TRUE(first.readLine());
    ScriptedEngine second;
    ASSERT_TRUE(second.connectTo(port));
    ASSERT_TRUE(spinUntil([&] { return traffic.isReady() && gc.isReady(); }, 2s));
    EXPECT_EQ(QCoro::waitFor(traffic), QString());
    EXPECT_FALSE(QCoro::waitFor(gc));
    EXPECT_EQ(service->pendingCount(), 0);
    EXPECT_FALSE(service->isDown());

    auto next = service->forceGc();
    const Json r = parseLine(second.readLine());
    ASSERT_EQ(r["method"], "forceGc");
    second.sendLine(reply(r, true));
    EXPECT_TRUE(QCoro::waitFor(next));
}

TEST_F(CoreLinkTest, ShutdownReleasesEveryWaiterAtOnce) {
    EXPECT_FALSE(QCoro::waitFor(service->shutdown(true)));  // nothing to shut down: no wait
    Recorder rec;
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto a = service->getProxies();
    auto b = service->closeConnections();
    ASSERT_TRUE(engine.readLine());
    ASSERT_TRUE(engine.readLine());
    auto done = service->shutdown(true);
    ASSERT_TRUE(spinUntil([&] { return a.isReady() && b.isReady() && done.isReady(); }, 4s));
    EXPECT_EQ(QCoro::waitFor(a), ProxiesData{});
    EXPECT_FALSE(QCoro::waitFor(b));
    EXPECT_TRUE(QCoro::waitFor(done));
    EXPECT_TRUE(engine.waitForClose());
    EXPECT_FALSE(service->isCompleted());
    ASSERT_TRUE(spinUntil([&] { return !rec.crashes.isEmpty(); }));
}

// The clock never moves here: whatever ends, ends because the link is gone,
// not by a limit.
TEST_F(CoreLinkTest, AnEngineThatGoesAwayEndsEveryRequestAtOnce) {
    pelko::testing::FakeClock clock;
    Recorder rec;
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto traffic = service->getTraffic(true);
    auto delay = service->asyncTestDelay(QStringLiteral("http://t"), QStringLiteral("n"));
    ASSERT_TRUE(engine.readLine());
    ASSERT_TRUE(engine.readLine());
    engine.close();
    ASSERT_TRUE(spinUntil([&] { return traffic.isReady() && delay.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(traffic), QString());
    EXPECT_EQ(QCoro::waitFor(delay), QString());
    ASSERT_TRUE(spinUntil([&] { return !rec.crashes.isEmpty(); }));
    EXPECT_TRUE(service->isDown());
    EXPECT_EQ(service->pendingCount(), 0);

    // Later requests do not wait for a socket nobody is bringing.
    auto late = service->getConnections();
    auto stop = service->stopListener();
    ASSERT_TRUE(spinUntil([&] { return late.isReady() && stop.isReady(); }, 1s));
    EXPECT_FALSE(QCoro::waitFor(stop));

    // The next engine brings the link back.
    ScriptedEngine next;
    ASSERT_TRUE(next.connectTo(port));
    ASSERT_TRUE(spinUntil([&] { return !service->isDown(); }));
    auto gc = service->forceGc();
    const Json r = parseLine(next.readLine());
    ASSERT_EQ(r["method"], "forceGc");
    next.sendLine(reply(r, true));
    EXPECT_TRUE(QCoro::waitFor(gc));
}

// A request already waiting for the engine's socket is let go by a shutdown,
// and one made after it fails at once.
TEST_F(CoreLinkTest, AShutdownLetsGoOfRequestsWaitingForASocket) {
    pelko::testing::FakeClock clock;
    auto waiting = service->getConnections();
    drainEvents();
    EXPECT_FALSE(waiting.isReady());
    QCoro::waitFor(service->shutdown(false));
    ASSERT_TRUE(spinUntil([&] { return waiting.isReady(); }, 1s));
    auto after = service->isInit();
    ASSERT_TRUE(spinUntil([&] { return after.isReady(); }, 1s));
    EXPECT_FALSE(QCoro::waitFor(after));
}

// `map` with `extra` proxies more ("p0", "p1", ...): enough of them make the
// reply a long line, which the link reads in a worker.
Json withProxies(Json map, int extra) {
    for (int i = 0; i < extra; ++i)
        map["p" + std::to_string(i)] = Json{{"type", "Shadowsocks"}, {"server", "203.0.113.1"}, {"port", 8388}};
    return map;
}

// Each shape, and replies that do not read, as a short line and as a long one.
TEST_F(CoreLinkTest, GetProxiesReadsBothShapesShortAndLong) {
    struct Case {
        const char *name;
        bool wrapped;  // the extra proxies go under "proxies"
        const char *reply;
        qsizetype proxies;  // besides the extra ones; -1: the reply does not read
        QList<QString> all;
    };
    const Case cases[] = {
        {"wrapped", true, R"({"proxies":{"G":{"type":"Selector"}}})", 1, {}},
        {"wrapped with all", true, R"({"proxies":{"G":{"type":"Selector"}},"all":["G"]})", 1, {u"G"_s}},
        {"flat",
         false,
         R"({"code":{"type":"Selector"},"Port":{},"G":{"type":"Selector"},"D":{"type":"Direct"}})",
         2,
         {u"G"_s}},
        {"bad all", true, R"({"proxies":{},"all":5})", -1, {}},
    };
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    for (const Case &c : cases) {
        for (const int extra : {0, 1000}) {
            SCOPED_TRACE(std::string(c.name) + (extra ? ", long" : ", short"));
            Json data = Json::parse(c.reply);
            if (c.wrapped) data["proxies"] = withProxies(data["proxies"], extra);
            else data = withProxies(data, extra);
            auto read = service->getProxies();
            const std::string line = reply(parseLine(engine.readLine()), data);
            EXPECT_EQ(line.size() >= size_t(decodeInWorkerThreshold), extra > 0);
            engine.sendLine(line);
            const ProxiesData got = QCoro::waitFor(read);
            if (c.proxies < 0) {
                EXPECT_EQ(got, ProxiesData{});
                continue;
            }
            EXPECT_EQ(got.proxies.size(), c.proxies + extra);
            EXPECT_EQ(got.all, c.all);
            if (extra) {
                EXPECT_EQ(got.proxies.value(u"p7"_s).value("port", 0), 8388);
            }
        }
    }
    // A reply of another kind gives the default, long or short.
    for (const Json &data : {Json("text"), Json(std::string(60'000, 'x')), Json::array({1})}) {
        auto read = service->getProxies();
        engine.sendLine(reply(parseLine(engine.readLine()), data));
        EXPECT_EQ(QCoro::waitFor(read), ProxiesData{});
    }
    EXPECT_EQ(service->pendingCount(), 0);
}

// A long reply whose request has already ended is read and dropped: it
// settles nothing, and the next request takes its own reply.
TEST_F(CoreLinkTest, ALongReplyAfterItsRequestEndedIsDropped) {
    pelko::testing::FakeClock clock;
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto first = service->getProxies();
    const Json request = parseLine(engine.readLine());
    clock.advance(FutureExt::defaultTimeout + 1ms);
    ASSERT_TRUE(spinUntil([&] { return first.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(first), ProxiesData{});

    auto second = service->getProxies();
    const Json next = parseLine(engine.readLine());
    // Both long: both are read in workers, in either order.
    engine.sendLine(reply(request, withProxies(Json::object(), 1000)));
    engine.sendLine(reply(
        next, Json{{"proxies", withProxies(Json{{"G", {{"type", "Selector"}}}}, 999)}, {"all", Json::array({"G"})}}));
    const ProxiesData got = QCoro::waitFor(second);
    EXPECT_EQ(got.proxies.size(), 1000);
    EXPECT_EQ(got.all, QList<QString>{u"G"_s});
    spinFor(50ms);  // a window, not a wait: the dropped reply must not make a request
    EXPECT_EQ(service->pendingCount(), 0);
}

TEST_F(CoreLinkTest, LongRepliesAreDecodedInAWorkerAndMayOvertake) {
    ScriptedEngine engine;
    ASSERT_TRUE(attach(engine));
    auto big = service->getConnections();
    auto small = service->getMemory();
    const Json rbig = parseLine(engine.readLine());
    const Json rsmall = parseLine(engine.readLine());
    const std::string payload(60'000, 'x');
    engine.sendRaw(reply(rbig, payload) + "\n" + reply(rsmall, "1") + "\n");
    EXPECT_EQ(QCoro::waitFor(small), QStringLiteral("1"));
    EXPECT_EQ(QCoro::waitFor(big).size(), 60'000);
}

// The engine answers with a long line and goes away at once: the line is
// still being read in a worker when the socket ends. A reply that came whole
// before the end settles its request; the request with no reply, and the one
// whose line does not read, take the closed link's default, and the link goes
// down after them.
TEST_F(CoreLinkTest, ALongReplyThatCameBeforeTheEndSettlesItsRequest) {
    pelko::testing::FakeClock clock;  // nothing ends by a limit here
    const std::string payload(3'000'000, 'x');
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "a reply" : "a long line that is not JSON");
        Recorder rec;
        ScriptedEngine engine;
        // The second engine brings the link back up.
        ASSERT_TRUE(attach(engine) && spinUntil([&] { return service->isAttached(); }));
        auto answered = service->getConnections();
        auto unanswered = service->getMemory();
        const Json request = parseLine(engine.readLine());
        ASSERT_TRUE(engine.readLine());
        std::string line = reply(request, payload);
        if (!readable) line.pop_back();
        ASSERT_TRUE(engine.sendRaw(line + "\n"));
        engine.close();
        ASSERT_TRUE(spinUntil([&] { return answered.isReady() && unanswered.isReady(); }));
        EXPECT_EQ(QCoro::waitFor(answered).size(), readable ? qsizetype(payload.size()) : 0);
        EXPECT_EQ(QCoro::waitFor(unanswered), QString());
        ASSERT_TRUE(spinUntil([&] { return !rec.crashes.isEmpty(); }));
        EXPECT_TRUE(service->isDown());
        EXPECT_EQ(service->pendingCount(), 0);
    }
}

TEST_F(CoreLinkTest, StartFailsAtOnceWhenTheEngineCannotRun) {
    const auto r = QCoro::waitFor(service->start());
    EXPECT_FALSE(r);
    EXPECT_FALSE(service->hasOwnChild());
}

TEST(CoreEvents, ListenersChangingTheListDoNotBreakTheDelivery) {
    struct Adder final : CoreEventListener {
        void onLog(const Log &) override {}
        void onDelay(const Delay &) override {}
        void onRequest(const TrackerInfo &) override {}
        void onLoaded(const QString &) override {
            if (!late) late = std::make_unique<Recorder>();  // registers itself during the walk
        }
        void onCrash(const QString &) override {}
        std::unique_ptr<Recorder> late;
    };
    Adder adder;
    CoreEventManager::instance().addListener(&adder);
    Recorder after;
    CoreEventManager::instance().sendEvent(CoreEvent{CoreEventType::loaded, Json("one")});
    CoreEventManager::instance().sendEvent(CoreEvent{CoreEventType::loaded, Json("two")});
    ASSERT_TRUE(spinUntil([&] { return after.loaded.size() == 2; }));
    CoreEventManager::instance().removeListener(&adder);
    ASSERT_TRUE(adder.late);
    // The listener added while "one" was delivered hears only "two".
    EXPECT_EQ(adder.late->loaded, QStringList{QStringLiteral("two")});
}

TEST(CoreListener, GivingUpAfterThreeAttemptsReportsFailure) {
    int failed = 0;
    CoreServiceOptions o;
    o.listenAddress = QHostAddress(QStringLiteral("192.0.2.1"));  // not an address of this host
    o.retryDelay = 1ms;
    o.helperPort = 1;
    o.onListenFailed = [&] { ++failed; };
    CoreService service(o);
    EXPECT_EQ(QCoro::waitFor(service.listenPort()), std::nullopt);
    EXPECT_EQ(failed, 1);
}

}  // namespace
