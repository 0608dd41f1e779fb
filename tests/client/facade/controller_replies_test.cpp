// The facade over a scripted engine: what each operation makes of good,
// silent and malformed answers. Nothing the engine sends may raise out of
// the facade; every unreadable answer becomes the operation's default.

#include "common/app_path.h"
#include "facade_fixture.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

// gtest builds a new object of this class for each test, so the link, the pending requests and the
// log lines start fresh every time.
class ControllerReplies : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body. Otherwise the body would wait for
    // request lines on a link that does not exist.
    void SetUp() override { ASSERT_TRUE(f.attach()); }
    // Sends the request, answers it with `data` and gives the result.
    template <class T>
    T answered(QCoro::Task<T> task, const char *method, const Json &data) {
        // The task arrives already started: a QCoro task runs at once up to its first suspension.
        // The request is therefore on its way before this line reads it.
        const Json r = f.nextRequest();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function has to return a T.
        EXPECT_EQ(r["method"], method);
        f.answer(r, data);
        return take(task);
    }
    FacadeFixture f;
};

TEST_F(ControllerReplies, DelayRepliesOfEveryShape) {
    struct Row {
        const char *name;
        // A string literal becomes a JSON string here and is not parsed. The reply is thus a text
        // that holds JSON, which lets broken text such as "{oops" travel inside a well-formed
        // answer line.
        Json reply;
        // An empty value means that no measurement could be read, while -1 is a reading: the
        // engine's own report of a failed test.
        std::optional<qint64> value;
        std::optional<QString> phase, err;
    };
    // A fraction is cut off, not rounded: 123.9 gives 123, where rounding would give 124. Empty
    // text is told apart from unreadable text by its code, core_silent against bad_core_reply,
    // though both carry the phase "core".
    const Row rows[] = {
        {"a measured delay", R"({"name":"A","url":"http://t/","value":123.9})", 123, {}, {}},
        {"a failed test", R"({"name":"A","url":"http://t/","value":-1,"phase":"dial","err":"dns_failed"})", -1,
         q("dial"), q("dns_failed")},
        {"the empty text", "", {}, q("core"), q("core_silent")},
        {"not JSON", "{oops", {}, q("core"), q("bad_core_reply")},
        {"no url", R"({"name":"A"})", {}, q("core"), q("bad_core_reply")},
        {"a list", "[1,2]", {}, q("core"), q("bad_core_reply")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Delay d = answered(f.controller->getDelay(q("http://t/"), q("A")), "asyncTestDelay", row.reply);
        EXPECT_EQ(d.name, q("A"));
        EXPECT_EQ(d.url, q("http://t/"));
        EXPECT_EQ(d.value, row.value);
        EXPECT_EQ(d.phase, row.phase);
        EXPECT_EQ(d.err, row.err);
    }
}

// The whole DataProbeResult is compared at once, so a row also fixes the fields its reply leaves
// out. A missing "bytes" or "ms" becomes -1, which keeps it distinct from a reported 0, as the dns
// row shows with 0 bytes and -1 ms.
TEST_F(ControllerReplies, ProbeRepliesOfEveryShape) {
    const DataProbeResult silent{false, -1, -1, GwLayer::core, q("core_silent")};
    const DataProbeResult bad{false, -1, -1, GwLayer::core, q("bad_core_reply")};
    struct Row {
        const char *name;
        const char *reply;
        DataProbeResult expected;
    };
    // With "ok" true the phase and err of the reply are dropped: "read" and "x" become
    // GwLayer::none and no code. On failure the layer follows from phase and err, so dial with
    // dns_failed gives dns and read with timeout gives proxy. The long code is trimmed first and
    // then cut, leaving the first 40 of its 43 characters.
    const Row rows[] = {
        {"data flowed",
         R"({"ok":true,"bytes":16384.9,"ms":812,"phase":"read","err":"x"})",
         {true, 16384, 812, GwLayer::none, {}}},
        {"dns failure",
         R"({"ok":false,"phase":"dial","err":"dns_failed","bytes":0})",
         {false, 0, -1, GwLayer::dns, q("dns_failed")}},
        {"stalled after some bytes",
         R"({"ok":false,"phase":"read","err":"timeout","bytes":1024,"ms":18000})",
         {false, 1024, 18000, GwLayer::proxy, q("timeout")}},
        {"no code at all", R"({"ok":false})", {false, -1, -1, GwLayer::none, q("probe_failed")}},
        {"a long code is cut to 40",
         R"({"ok":false,"err":"  0123456789012345678901234567890123456789XYZ "})",
         {false, -1, -1, GwLayer::none, q("0123456789012345678901234567890123456789")}},
        {"ok only when exactly true",
         R"({"ok":"true","phase":"core"})",
         {false, -1, -1, GwLayer::core, q("probe_failed")}},
        {"the empty text", "", silent},
        {"not JSON", "nope", bad},
        {"not an object", "[true]", bad},
        {"bytes not a number", R"({"ok":false,"bytes":"many"})", bad},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The literal is wrapped in Json here, so the engine's answer is again a text that the
        // facade has to parse itself.
        EXPECT_EQ(answered(f.controller->probeData(q("http://t/"), q("A")), "asyncProbeData", Json(row.reply)),
                  row.expected);
    }
}

// The two operations have different limits, and both are started at the same fake time. The delay
// ends at 5999 ms + 1 ms = 6 s and the probe at 6 s + 14 s = 20 s.
TEST_F(ControllerReplies, SilentEngineGivesCoreSilentAfterTheRequestsOwnLimits) {
    // Made before the two calls, so that their time limits run on this clock and the test need not
    // wait 20 real seconds.
    pelko::testing::FakeClock clock;
    auto delay = f.controller->getDelay(q("http://t/"), q("A"));
    auto probe = f.controller->probeData(q("http://t/"), q("A"));
    // Both lines are read off the link before time moves. What runs out later is therefore the
    // wait for a reply and not the wait to send.
    ASSERT_FALSE(f.nextRequest().is_null());
    ASSERT_FALSE(f.nextRequest().is_null());
    clock.advance(5999ms);
    drainEvents();
    EXPECT_FALSE(delay.isReady());
    clock.advance(1ms);
    EXPECT_EQ(take(delay).err, q("core_silent"));
    // The delay's end must leave the other request waiting; each has a timer of its own.
    EXPECT_FALSE(probe.isReady());
    clock.advance(14s);
    EXPECT_EQ(take(probe).errCode, q("core_silent"));
    // A request that timed out has to leave the pending table too, or every silent answer would
    // leave an entry behind.
    EXPECT_EQ(f.service->pendingCount(), 0);
}

TEST_F(ControllerReplies, ReadersFallBackToTheirDefaultsOnMalformedAnswers) {
    // Here a fraction is kept, unlike in the delay and probe replies: 2.5 stays 2.5.
    EXPECT_EQ(answered(f.controller->getTraffic(true), "getTraffic", R"({"up":10,"down":2.5})").down,
              pelko::json::Number(2.5));
    // A text in a number's place gives the same default Traffic as a reply that is not JSON at
    // all.
    EXPECT_EQ(answered(f.controller->getTotalTraffic(false), "getTotalTraffic", R"({"up":"lots"})"), Traffic{});
    EXPECT_EQ(answered(f.controller->getTraffic(false), "getTraffic", "{"), Traffic{});

    // Three different faults end in the same empty list: a null in the list's place, an entry
    // whose fields do not read, and an array where an object is expected.
    EXPECT_TRUE(answered(f.controller->getConnections(), "getConnections", R"({"connections":null})").isEmpty());
    EXPECT_TRUE(answered(f.controller->getConnections(), "getConnections", R"({"connections":[{"id":1}]})").isEmpty());
    EXPECT_TRUE(answered(f.controller->getConnections(), "getConnections", "[]").isEmpty());

    EXPECT_TRUE(answered(f.controller->getExternalProviders(), "getExternalProviders", "{").isEmpty());
    // An entry with nothing but a name is not turned into a half-filled provider; the result is an
    // empty list.
    EXPECT_TRUE(answered(f.controller->getExternalProviders(), "getExternalProviders", R"([{"name":"p"}])").isEmpty());
    // For a single provider the default is nullopt, so a caller can tell "no provider" from one
    // with empty fields.
    EXPECT_EQ(answered(f.controller->getExternalProvider(q("p")), "getExternalProvider", R"({"name":"p"})"),
              std::nullopt);
    // The same request with the full set of fields does read, which shows that the nullopt above
    // came from the missing ones.
    const auto provider =
        answered(f.controller->getExternalProvider(q("p")), "getExternalProvider",
                 R"({"name":"p","type":"Proxy","count":3,"vehicle-type":"File","update-at":"2026-01-02T03:04:05Z"})");
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->count, 3);

    EXPECT_EQ(answered(f.controller->getMemory(), "getMemory", "123"), 123);
    // The whole text has to be a number. "12 MB" gives 0 and not 12, so a leading number is not
    // taken out of a longer text.
    EXPECT_EQ(answered(f.controller->getMemory(), "getMemory", "12 MB"), 0);
    // The caller gets just the default value; the log line, which starts with the method's name,
    // is where the unreadable reply can be seen.
    EXPECT_TRUE(f.logged(q("getMemory: engine reply does not read")));
}

TEST_F(ControllerReplies, ConnectionsAreReadInOrder) {
    const char *reply = R"({"connections":[
        {"id":"c1","start":"2026-01-01T00:00:00Z","metadata":{"host":"a.example"},"chains":["A","Main"],"rule":"MATCH","rulePayload":""},
        {"id":"c2","start":"2026-01-01T00:00:01Z","metadata":{"host":"b.example"},"chains":["DIRECT"],"rule":"DOMAIN","rulePayload":"b.example"}]})";
    const auto list = answered(f.controller->getConnections(), "getConnections", reply);
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, q("c1"));
    EXPECT_EQ(list[1].metadata.host, q("b.example"));
}

// Covers the three outcomes of an answered getConfig: a configuration, an engine error, and a
// configuration without rules.
TEST_F(ControllerReplies, GetConfigRenamesRuleAndPassesEngineErrorsAsValues) {
    auto ok = f.controller->getConfig(42);
    const Json r = f.nextRequest();
    // The caller passes an id, but the engine is sent a path: 42 becomes "/42.yaml" under the
    // profiles directory.
    EXPECT_EQ(r["data"], QString(AppPath::instance().profilesPath() + q("/42.yaml")).toStdString());
    // The data is a JSON object here, not a text holding JSON as in the delay and probe replies.
    f.answer(r, Json::parse(R"({"mode":"rule","rule":["MATCH,DIRECT"],"proxies":[]})"));
    const auto config = take(ok);
    ASSERT_TRUE(config);
    const Json &c = *config.data;
    std::vector<std::string> keys;
    for (const auto &[k, v] : c.items()) keys.push_back(k);
    // Comparing the complete key list proves that "rule" is gone. A check for "rules" alone would
    // also pass if the old key had stayed beside the new one.
    EXPECT_EQ(keys, (std::vector<std::string>{"mode", "proxies", "rules"}));
    EXPECT_EQ(c["rules"], Json::parse(R"(["MATCH,DIRECT"])"));

    auto failed = f.controller->getConfig(7);
    const Json r2 = f.nextRequest();
    // The code -1 marks the answer as an error, and its data, a plain text, becomes the message of
    // the Result. Nothing is thrown.
    f.answer(r2, "open profiles/7.yaml: no such file", -1);
    const auto error = take(failed);
    ASSERT_TRUE(error.isError());
    EXPECT_EQ(error.message, q("open profiles/7.yaml: no such file"));

    auto noRule = f.controller->getConfig(8);
    f.answer(f.nextRequest(), Json::object({{"mode", "global"}}));
    const auto without = take(noRule);
    ASSERT_TRUE(without);
    // The key is there even when the engine sent no rule list. It is asked for separately because
    // operator[] does not tell an absent key from one that holds null.
    EXPECT_TRUE(without.data->contains("rules"));
    EXPECT_TRUE((*without.data)["rules"].is_null());
}

// Silence is not reported as an error here. After 180 s the caller gets a success holding just
// "rules" with null, the same null that a configuration without a rule list gives.
TEST_F(ControllerReplies, SilentGetConfigIsAnEmptySuccess) {
    pelko::testing::FakeClock clock;
    auto config = f.controller->getConfig(1);
    ASSERT_FALSE(f.nextRequest().is_null());
    clock.advance(180s);
    const auto read = take(config);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read.data, Json::parse(R"({"rules":null})"));
}

// The engine is sent a path and not the text, so the file has to exist from the moment the request
// leaves until the operation ends. Both ways of ending are tried, a reply and a timeout.
TEST_F(ControllerReplies, ValidateWithDataGoesThroughATemporaryFileThatIsAlwaysRemoved) {
    auto invalid = f.controller->validateConfigWithData(q("proxies: [\n"));
    const Json r = f.nextRequest();
    ASSERT_EQ(r["method"], "validateConfig");
    const QString path = QString::fromStdString(r["data"].get<std::string>());
    // The file is read before the answer is sent, since the operation removes it once it has its
    // reply.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the engine must find the text in place";
    // Compared byte for byte, final newline included, so the engine's line numbers fit the text
    // the caller passed in.
    EXPECT_EQ(file.readAll(), QByteArray("proxies: [\n"));
    // Closed before the answer, because some platforms refuse to delete a file that is still open.
    file.close();
    f.answer(r, "yaml: line 2: did not find expected node content");
    EXPECT_EQ(take(invalid), q("yaml: line 2: did not find expected node content"));
    EXPECT_FALSE(QFile::exists(path));

    // Also when the engine never answers.
    pelko::testing::FakeClock clock;
    // The fake clock exists from here on, so this call's limit runs on it, while the first half of
    // the test ran in real time.
    auto silent = f.controller->validateConfigWithData(q("mode: rule\n"));
    const Json r2 = f.nextRequest();
    const QString path2 = QString::fromStdString(r2["data"].get<std::string>());
    EXPECT_TRUE(QFile::exists(path2));
    clock.advance(180s);
    EXPECT_EQ(take(silent), QString());
    EXPECT_FALSE(QFile::exists(path2));
}

// One data set serves four calls, each of which sends a getProxies of its own. G has a text in
// "now", N a number, M no "now" at all, and X is not in the map; the last three all give nullopt.
TEST_F(ControllerReplies, ReadSelectedProxyTakesOnlyATextNow) {
    const char *reply = R"({"proxies":{"G":{"name":"G","type":"Selector","all":["A"],"now":"A"},
                                       "N":{"name":"N","type":"Selector","all":["A"],"now":5},
                                       "M":{"name":"M","type":"Selector","all":["A"]}},"all":["G","N","M"]})";
    const Json data = Json::parse(reply);
    EXPECT_EQ(answered(f.controller->readSelectedProxy(q("G")), "getProxies", data), q("A"));
    EXPECT_EQ(answered(f.controller->readSelectedProxy(q("N")), "getProxies", data), std::nullopt);
    EXPECT_EQ(answered(f.controller->readSelectedProxy(q("M")), "getProxies", data), std::nullopt);
    EXPECT_EQ(answered(f.controller->readSelectedProxy(q("X")), "getProxies", data), std::nullopt);
}

TEST_F(ControllerReplies, PassThroughOperationsSendTheirData) {
    auto change = f.controller->changeProxy(ChangeProxyParams{q("Main"), q("B")});
    const Json r = f.nextRequest();
    // The request's data is a text that holds JSON. It is parsed before the comparison, so key
    // order and spacing do not matter.
    EXPECT_EQ(Json::parse(r["data"].get<std::string>()), Json::parse(R"({"group-name":"Main","proxy-name":"B"})"));
    f.answer(r, "");
    // An empty answer comes back as an empty text and is not replaced by an error.
    EXPECT_EQ(take(change), QString());

    auto side = f.controller->sideLoadExternalProvider(q("prov"), q("proxies: []"));
    const Json r2 = f.nextRequest();
    EXPECT_EQ(Json::parse(r2["data"].get<std::string>()),
              Json::parse(R"({"providerName":"prov","data":"proxies: []"})"));
    f.answer(r2, "");
    EXPECT_EQ(take(side), QString());

    // These three calls are not awaited and get no answer. That their lines can still be read
    // shows that the requests leave without anyone waiting on a result.
    f.controller->closeConnection(q("c1"));
    f.controller->resetTraffic();
    f.controller->startLog();
    std::vector<std::string> sent;
    for (int i = 0; i < 3; ++i) sent.push_back(f.nextRequest()["method"]);
    EXPECT_EQ(sent, (std::vector<std::string>{"closeConnection", "resetTraffic", "startLog"}));
}

// The operations made from the engine's list of requests: each asks its own
// request and waits, or not, as its line says.
TEST_F(ControllerReplies, OperationsWithoutDataAskTheirRequestAndWaitAsTheirLineSays) {
    // One reply is true and the other false, so an operation that ignored the engine's answer and
    // returned a constant would fail one of the two lines.
    EXPECT_TRUE(answered(f.controller->startListener(), "startListener", true));
    EXPECT_FALSE(answered(f.controller->stopListener(), "stopListener", false));
    // Member pointers let both operations share one check. The method sent need not bear the
    // function's name: requestGc sends "forceGc".
    for (auto [start, method] : {std::pair{&CoreController::requestGc, "forceGc"}, {&CoreController::crash, "crash"}}) {
        SCOPED_TRACE(method);
        // Unary * binds tighter than .*, so the unique_ptr is dereferenced first and the member
        // pointer is then applied to the controller.
        QCoro::Task<> waiting = (*f.controller.*start)();
        const Json r = f.nextRequest();
        EXPECT_EQ(r["method"], method);
        // Checked after the request has left and before it is answered, the one moment at which a
        // task that does not wait would show.
        EXPECT_FALSE(waiting.isReady()) << "ended before the reply";
        f.answer(r, true);
        take(waiting);
    }

    // Returning at once: none of these waits for a reply that never comes.
    f.controller->closeConnections();
    f.controller->resetConnections();
    f.controller->resetTraffic();
    f.controller->startLog();
    f.controller->stopLog();
    std::vector<std::string> sent;
    for (int i = 0; i < 5; ++i) sent.push_back(f.nextRequest()["method"]);
    // The exact list also fixes the order: the requests reach the engine in the order of the
    // calls.
    EXPECT_EQ(sent, (std::vector<std::string>{"closeConnections", "resetConnections", "resetTraffic", "startLog",
                                              "stopLog"}));
}

}  // namespace

namespace {
// Only G stands in the reply's top-level "all", so one group is expected. A has an entry in
// "proxies" as well but appears solely as a member, found through G's own "all".
TEST_F(ControllerReplies, GroupsAreBuiltFromTheEngineListByDefault) {
    const Json data = Json::parse(R"({"proxies":{"G":{"name":"G","type":"Selector","all":["A"],"now":"A"},
                                                "A":{"name":"A","type":"Shadowsocks"}},"all":["G"]})");
    const auto groups =
        answered(f.controller->getProxiesGroups(q("http://t/"), {}, {}, ProxiesSortType::none), "getProxies", data);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.front().name, q("G"));
    // Asserted before front() is used, since front() on an empty list is undefined.
    ASSERT_EQ(groups.front().all.size(), 1);
    EXPECT_EQ(groups.front().all.front().name, q("A"));
}
}  // namespace
