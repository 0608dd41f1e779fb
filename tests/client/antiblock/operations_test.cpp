#include "ops_fixture.h"

#include "common/analytics/analytics_settings.h"
#include "common/antiblock/gateway_neighbours.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/gateway_subscription.h"
#include "common/build_info.h"

#include <functional>

using namespace Qt::StringLiterals;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// Neighbours that record what the heartbeat asks of them.
class RecordingNeighbours final : public BasicGatewayNeighbours {
public:
    // Recorded before the base class runs, so whatever the base call sets off is listed after the
    // bind. The entry goes into both lists, because a bind matters to the heartbeat test and to
    // the sign-out test.
    void bindAccount(qint64 uid) override {
        calls.push_back("bind:" + std::to_string(uid));
        lifecycle.push_back("bind:" + std::to_string(uid));
        BasicGatewayNeighbours::bindAccount(uid);
    }
    void rotateNetwork() override {
        lifecycle.push_back("rotate");
        BasicGatewayNeighbours::rotateNetwork();
    }
    // Records without calling the base class, unlike bind and rotate, which pass the call on so
    // that the scheduler context really changes.
    void refreshSchedulerRuntime() override { lifecycle.push_back("refresh"); }
    SchedulerRequestTicket beginRequest(const QString &context) override {
        calls.push_back("ticket:" + context.toStdString());
        return BasicGatewayNeighbours::beginRequest(context);
    }
    // The unnamed parameters are taken by value, so the coroutine owns them for as long as it
    // runs. The answer is whatever acceptAnswer holds at that moment.
    QCoro::Task<bool> acceptAssignment(ojson, SchedulerRequestTicket) override {
        calls.push_back("accept");
        co_return acceptAnswer;
    }
    // The co_return makes this body a coroutine; without it the function would have to build and
    // return a task itself.
    QCoro::Task<void> acceptReceiptDelivery(ojson) override {
        calls.push_back("receipts");
        co_return;
    }
    void ingestLegacySchedulerHint(const ojson &, const SchedulerRequestTicket &) override {
        calls.push_back("legacy");
    }
    void ingestNetworkObservation(const ojson &, const QString &context, qint64) override {
        calls.push_back("observe:" + context.toStdString());
    }
    // An empty token gives an empty object. With a token of "t" the answer is
    // {"network_scope":{"token":"t"}}.
    ojson observationRequestFields() const override {
        if (token.empty()) return ojson::object();
        return ojson{{"network_scope", {{"token", token}}}};
    }
    QCoro::Task<QStringList> connectionKinds() override { co_return kinds; }

    // Binds, tickets, assignments, receipts, hints and observations in the order they came. The
    // heartbeat test expects this list to stay empty.
    std::vector<std::string> calls;
    // Binds, rotations and refreshes, in order.
    std::vector<std::string> lifecycle;
    bool acceptAnswer = false;
    std::string token;
    QStringList kinds{u"wifi"_s};
};

struct OpShape {
    const char *name;
    std::string path;
    bool sessionSigned;
    int concurrency;
    std::vector<std::string> keys;
    std::function<QCoro::Task<int>(GatewayClient &)> run;  // answers the business code
};

// Reduces an operation's result to its business code. A failed exchange becomes -999, which cannot
// be mistaken for the 0 of a success. The task is taken by value, so it lives in this coroutine's
// frame while it is awaited.
template <class Task>
QCoro::Task<int> codeOf(Task task) {
    auto r = co_await task;
    co_return r.ok() ? r.value().code : -999;
}

}  // namespace

// Every plain operation: its path, key, fanout and body keys as the stand-in
// saw them, and a success answer.
TEST_F(OpsTest, EachOperationSendsItsPathKeyFanoutAndBody) {
    OpsClient c(gw, dir);
    // The signed rows need a session. Having one also makes the checkVersion row stricter: it must
    // still go out with uid 0.
    c.signInAsGuest();
    // Rows that read or check something expect a concurrency of 4; rows that create, pay, cancel
    // or report expect 1. A new operation needs a row here with its keys in the order the client
    // writes them.
    const std::vector<OpShape> shapes{
        {"checkVersion",
         "/version",
         false,
         4,
         {"platform", "version_code", "channel", "locale"},
         [](GatewayClient &g) { return codeOf(g.checkVersion(u"zh_CN"_s)); }},
        {"shopPlans", "/plans", true, 4, {}, [](GatewayClient &g) { return codeOf(g.shopPlans()); }},
        {"shopWallet", "/wallet", true, 4, {}, [](GatewayClient &g) { return codeOf(g.shopWallet()); }},
        {"shopOrders", "/orders", true, 4, {}, [](GatewayClient &g) { return codeOf(g.shopOrders()); }},
        {"shopPayments",
         "/payments",
         true,
         4,
         {"wallet_v1"},
         [](GatewayClient &g) { return codeOf(g.shopPayments()); }},
        {"shopCreateOrder",
         "/order/create",
         true,
         1,
         {"plan_id", "period", "use_wallet", "wallet_only", "coupon_code"},
         [](GatewayClient &g) {
             // The ordered JSON type keeps the keys as written here, which is the order the row
             // lists.
             ojson order{{"plan_id", 1},
                         {"period", "month_price"},
                         {"use_wallet", false},
                         {"wallet_only", false},
                         {"coupon_code", "SAVE10"}};
             return codeOf(g.shopCreateOrder(order));
         }},
        {"shopCheckCoupon",
         "/coupon/check",
         true,
         4,
         {"code", "plan_id"},
         [](GatewayClient &g) { return codeOf(g.shopCheckCoupon(u"SAVE10"_s, 1)); }},
        {"shopCheckout",
         "/order/checkout",
         true,
         1,
         {"trade_no", "method"},
         [](GatewayClient &g) { return codeOf(g.shopCheckout(u"T1"_s, 2)); }},
        {"shopCheckOrder",
         "/order/check",
         true,
         4,
         {"trade_no"},
         [](GatewayClient &g) { return codeOf(g.shopCheckOrder(u"T1"_s)); }},
        {"shopCancelOrder",
         "/order/cancel",
         true,
         1,
         {"trade_no"},
         [](GatewayClient &g) { return codeOf(g.shopCancelOrder(u"T1"_s)); }},
        {"heartbeat",
         "/heartbeat",
         true,
         1,
         {"v", "scheduler_context"},
         [](GatewayClient &g) {
             return codeOf(g.heartbeat(ojson{{"v", 1}, {"scheduler_context", "ctx"}}));
         }},
        {"reportClientEvents",
         "/client/events",
         true,
         1,
         {"events"},
         [](GatewayClient &g) {
             return codeOf(g.reportClientEvents(ojson::array({{{"e", "x"}}})));
         }},
        {"reportClientCrash",
         "/client/crash",
         true,
         1,
         {"kind", "message"},
         [](GatewayClient &g) {
             return codeOf(g.reportClientCrash(ojson{{"kind", "abort"}, {"message", "m"}}));
         }},
    };
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.name);
        // Both records are emptied for each row. A log line with the same concurrency left by an
        // earlier row would otherwise satisfy the check below.
        gw.clearRequests();
        logs.clear();
        EXPECT_EQ(QCoro::waitFor(shape.run(c.client)), 0);
        const auto reqs = requestsTo(shape.path);
        // The table holds a single address, so one request is expected even where the concurrency
        // is 4.
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(headerOf(reqs[0], "x-uid"), shape.sessionSigned ? std::to_string(c.client.uid()) : "0");
        // The vectors are compared in order, so moving a field within a body fails this test as
        // much as dropping one.
        EXPECT_EQ(bodyKeys(reqs[0]), shape.keys);
        EXPECT_TRUE(logged(u"(concurrency "_s + QString::number(shape.concurrency) + u")"_s))
            << logs.join(u'\n').toStdString();
    }
}

TEST_F(OpsTest, VersionCheckCarriesTheBuildNumberAndLocaleOnlyWhenGiven) {
    OpsClient c(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table({QString::fromLatin1(kOk)});
    const auto withLocale = QCoro::waitFor(c.client.checkVersion(u"ja"_s));
    ASSERT_TRUE(withLocale.ok());
    EXPECT_EQ(withLocale.value().data->at("latest_code"), 2080);
    ASSERT_TRUE(QCoro::waitFor(c.client.checkVersion()).ok());
    const auto reqs = requestsTo("/version");
    // Two calls must give two requests: the first answer may not be reused for the second call.
    ASSERT_EQ(reqs.size(), 2u);
    // One build code for the body, the header and analytics.
    EXPECT_EQ(bodyOf(reqs[0]), (json{{"platform", "windows"},
                                     {"version_code", BuildInfo::buildCode()},
                                     {"channel", "stable"},
                                     {"locale", "ja"}}));
    // Without a locale the key has to be missing altogether, not sent as an empty text.
    EXPECT_EQ(bodyKeys(reqs[1]), (std::vector<std::string>{"platform", "version_code", "channel"}));
    EXPECT_EQ(headerOf(reqs[1], "x-app-build"), std::to_string(BuildInfo::buildCode()));
    EXPECT_EQ(headerOf(reqs[1], "x-app-ver"), std::to_string(BuildInfo::appVersionCode()));
    EXPECT_EQ(AnalyticsSettings::builtIn().buildCode, BuildInfo::buildCode());
}

TEST_F(OpsTest, LoginSendsForceReplaceAndTargetOnlyTogetherWithForce) {
    struct Case {
        const char *name;
        bool force;
        QString target;
        std::vector<std::string> keys;
    };
    const std::vector<std::string> base{"email", "passwd", "platform", "device_name"};
    // The target "abc" without force must leave the four base keys alone. Force adds
    // force_replace, and target joins it only when it is not empty as well.
    const Case cases[] = {
        {"plain, target ignored", false, u"abc"_s, base},
        {"forced, empty target", true, QString(), {"email", "passwd", "platform", "device_name", "force_replace"}},
        {"forced with target",
         true,
         u"abc"_s,
         {"email", "passwd", "platform", "device_name", "force_replace", "target"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        OpsClient c(gw, dir);
        ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
        c.table({QString::fromLatin1(kOk)});
        // Emptied after the setup, so the request count and the log check below cover the login
        // alone.
        gw.clearRequests();
        logs.clear();
        const auto r = QCoro::waitFor(c.client.login(u"ann@example.test"_s, u"correct horse"_s, k.force, k.target));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value()["success"], true);
        EXPECT_EQ(r.value()["message"], "登录成功");
        const auto reqs = requestsTo("/login");
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(bodyKeys(reqs[0]), k.keys);
        // A login goes out before there is a session, so it carries uid 0 even though it is about
        // to create one.
        EXPECT_EQ(headerOf(reqs[0], "x-uid"), "0");
        EXPECT_EQ(bodyOf(reqs[0])["platform"], "windows");
        EXPECT_TRUE(logged(u"request auth: "_s) && logged(u"(concurrency 1)"_s));
        EXPECT_TRUE(c.client.hasSession());
        EXPECT_FALSE(c.client.isGuestSession());
        // The preferences file lies in a directory that the three cases share. Signing out here
        // keeps the account of one case out of the next.
        QCoro::waitFor(c.client.logout());
    }
}

TEST_F(OpsTest, SignInFailuresCarryTheGatewayCodeAndLeaveNoSession) {
    OpsClient c(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table({QString::fromLatin1(kOk)});
    const auto wrong = QCoro::waitFor(c.client.login(u"ann@example.test"_s, u"wrong"_s));
    // A refused sign-in is still an ok() result: the gateway answered, and its code is in the
    // value next to success false. The result itself turns into an error when no address answers,
    // as in the last step.
    ASSERT_TRUE(wrong.ok());
    EXPECT_EQ(wrong.value()["success"], false);
    EXPECT_EQ(wrong.value()["code"], 4010);
    EXPECT_FALSE(c.client.hasSession());

    const auto badCode = QCoro::waitFor(c.client.registerAccount(u"new@example.test"_s, u"000000"_s, {}, u"pw"_s));
    ASSERT_TRUE(badCode.ok());
    EXPECT_EQ(badCode.value()["success"], false);
    EXPECT_EQ(badCode.value()["code"], 4012);
    EXPECT_FALSE(c.client.hasSession());

    // No address answers: the failure reaches the caller.
    c.table({QString::fromLatin1(kSilent)});
    const auto unreachable = QCoro::waitFor(c.client.guest());
    ASSERT_FALSE(unreachable.ok());
    EXPECT_EQ(unreachable.error().kind, GwError::Kind::unreachable);
}

TEST_F(OpsTest, RegisterWithTheMailedCodeSignsIn) {
    OpsClient c(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table({QString::fromLatin1(kOk)});
    const auto sent = QCoro::waitFor(c.client.sendEmailVerify(u"new@example.test"_s));
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ(sent.value(), (ojson{{"success", true}, {"sent", true}, {"message", "ok"}}));
    const auto r = QCoro::waitFor(c.client.registerAccount(u"new@example.test"_s, u"246810"_s, {}, u"pw"_s));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value()["success"], true);
    EXPECT_EQ(r.value()["message"], "注册成功");
    EXPECT_EQ(c.client.email(), u"new@example.test"_s);
    const auto reqs = requestsTo("/register");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(bodyKeys(reqs[0]),
              (std::vector<std::string>{"email", "passwd", "email_code", "invite_code", "platform", "device_name"}));
    // An invite code that was not given is still sent, as an empty text. This differs from the
    // locale of the version check, whose key is left out.
    EXPECT_EQ(bodyOf(reqs[0])["invite_code"], "");
    EXPECT_EQ(bodyKeys(requestsTo("/send-email-code")[0]), (std::vector<std::string>{"email"}));
}

TEST_F(OpsTest, EmailCodeAnswerShapes) {
    struct Case {
        const char *name;
        json answer;
        ojson expected;
    };
    // sent stays true unless data is a map with a real boolean false: neither the text data "x"
    // nor the text "false" counts as one. An empty msg is replaced by a default text, one for
    // success and another for a refusal, while "done" is passed on. A refusal sets sent to false
    // and adds the code.
    const Case cases[] = {
        {"sent false",
         {{"code", 0}, {"msg", ""}, {"data", {{"sent", false}}}},
         {{"success", true}, {"sent", false}, {"message", "验证码已发送"}}},
        {"data not a map",
         {{"code", 0}, {"msg", "done"}, {"data", "x"}},
         {{"success", true}, {"sent", true}, {"message", "done"}}},
        {"sent as text",
         {{"code", 0}, {"msg", ""}, {"data", {{"sent", "false"}}}},
         {{"success", true}, {"sent", true}, {"message", "验证码已发送"}}},
        {"refused",
         {{"code", 4290}, {"msg", ""}, {"data", nullptr}},
         {{"success", false}, {"sent", false}, {"code", 4290}, {"message", "验证码发送失败"}}},
    };
    OpsClient c(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table({QString::fromLatin1(kOk)});
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        gw.configure({{"answers", {{"/send-email-code", k.answer}}}});
        const auto r = QCoro::waitFor(c.client.sendEmailVerify(u"a@b.test"_s));
        ASSERT_TRUE(r.ok());
        // Objects of the ordered JSON type compare as sequences, so the order of the keys in the
        // result counts too.
        EXPECT_EQ(r.value(), k.expected);
    }
}

TEST_F(OpsTest, SessionGatedOperationsSendNothingWithoutASession) {
    OpsClient c(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table({QString::fromLatin1(kOk)});
    // A missing session shows in the form of each operation's own result: a refusal map here, then
    // an empty optional, an empty list, false, and four more empty optionals. Callers see no error
    // from these eight.
    EXPECT_EQ(QCoro::waitFor(c.client.guestBind(u"a@b.test"_s, u"1"_s, u"pw"_s)).value(),
              (ojson{{"success", false}, {"message", "login required"}}));
    EXPECT_FALSE(QCoro::waitFor(c.client.usage()).value().has_value());
    EXPECT_TRUE(QCoro::waitFor(c.client.listDevices()).value().empty());
    EXPECT_FALSE(QCoro::waitFor(c.client.revokeDevice(u"abc"_s)).value());
    EXPECT_FALSE(QCoro::waitFor(c.client.trafficResetStatus()).has_value());
    EXPECT_FALSE(QCoro::waitFor(c.client.trafficResetRequest()).has_value());
    EXPECT_FALSE(QCoro::waitFor(c.client.dailyCheckinStatus()).has_value());
    EXPECT_FALSE(QCoro::waitFor(c.client.dailyCheckin()).has_value());
    // The shop operations are different: without a session the result is an error, as there is no
    // key to sign with.
    const auto shop = QCoro::waitFor(c.client.shopPlans());
    ASSERT_FALSE(shop.ok());
    EXPECT_EQ(shop.error().message, u"missing signing key"_s);
    // This counts requests to any path since the start of the test, so init(), table() and the
    // gated calls must not have contacted the gateway at all, not even to sign in on their own.
    EXPECT_EQ(gw.requests().size(), 0u);
}

TEST_F(OpsTest, AccountReadsAndTheirResultShapes) {
    OpsClient c(gw, dir);
    c.signInAsGuest();
    gw.clearRequests();
    logs.clear();

    const auto usage = QCoro::waitFor(c.client.usage());
    // There are two layers here: ok() says the exchange worked, and the optional inside says the
    // answer held usable data.
    ASSERT_TRUE(usage.ok() && usage.value());
    for (const char *key :
         {"upload", "download", "used", "total", "remaining", "unlimited", "updated_at", "expired_at"})
        EXPECT_TRUE(usage.value()->contains(key)) << key;

    const auto devices = QCoro::waitFor(c.client.listDevices());
    ASSERT_TRUE(devices.ok());
    ASSERT_EQ(devices.value().size(), 1u);
    EXPECT_EQ(devices.value()[0]["install_id"], c.client.installId().toStdString());
    EXPECT_EQ(devices.value()[0]["current"], true);
    for (const char *op : {"/usage", "/devices"}) {
        const auto reqs = requestsTo(op);
        ASSERT_EQ(reqs.size(), 1u) << op;
        EXPECT_EQ(headerOf(reqs[0], "x-uid"), std::to_string(c.client.uid()));
        // Neither read sends body keys; the account is named in the x-uid header.
        EXPECT_TRUE(bodyKeys(reqs[0]).empty());
    }
    EXPECT_TRUE(logged(u"(concurrency 4)"_s));

    // Only the map entries of the list survive.
    gw.configure(
        {{"answers",
          {{"/devices",
            {{"code", 0}, {"data", {{"devices", {{{"install_id", "a"}}, "text", 3, {{"install_id", "b"}}}}}}}}}}});
    // The configured list has four entries, two maps, a text and the number 3. Two remain, and the
    // map with "b" moves up from index 3 to index 1.
    const auto mixed = QCoro::waitFor(c.client.listDevices());
    ASSERT_EQ(mixed.value().size(), 2u);
    EXPECT_EQ(mixed.value()[1]["install_id"], "b");
    // Usage data that is an array and a device answer with code 5000 both lead to the empty form
    // of the result. The exchange itself worked, so value() can be read in both cases.
    gw.configure({{"answers", {{"/usage", {{"code", 0}, {"data", {1, 2}}}}, {"/devices", {{"code", 5000}}}}}});
    EXPECT_FALSE(QCoro::waitFor(c.client.usage()).value().has_value());
    EXPECT_TRUE(QCoro::waitFor(c.client.listDevices()).value().empty());
}

TEST_F(OpsTest, RevokeDeviceIsTrueOnlyForCodeZero) {
    OpsClient c(gw, dir);
    c.signInAsGuest();
    gw.clearRequests();
    // An empty id is turned down on the client's side, before a request is made.
    EXPECT_FALSE(QCoro::waitFor(c.client.revokeDevice(QString())).value());
    EXPECT_EQ(gw.requests().size(), 0u);
    EXPECT_TRUE(QCoro::waitFor(c.client.revokeDevice(c.client.installId())).value());
    // Revoking its own device leaves the client's session in place, so the repeated call is still
    // sent and it is the gateway that refuses it.
    EXPECT_FALSE(QCoro::waitFor(c.client.revokeDevice(c.client.installId())).value());  // gone: 4041
    const auto reqs = requestsTo("/devices/revoke");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(bodyOf(reqs[0]), (json{{"install_id", c.client.installId().toStdString()}}));
    EXPECT_TRUE(logged(u"(concurrency 1)"_s));
}

TEST_F(OpsTest, TrafficResetAndCheckinFollowTheServerState) {
    OpsClient c(gw, dir);
    c.signInAsGuest();
    // The status calls hand back the data map itself, while the request and check-in calls hand
    // back the whole reply. That is why a refusal such as 4090 or 4202 can be read from the latter
    // through code.
    EXPECT_EQ(QCoro::waitFor(c.client.trafficResetStatus())->at("status"), "can_request");
    const auto request = QCoro::waitFor(c.client.trafficResetRequest());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->code, 0);
    EXPECT_EQ(QCoro::waitFor(c.client.trafficResetStatus())->at("status"), "pending");
    // The first request moved the state from can_request to pending, and a second one is refused
    // until that changes.
    EXPECT_EQ(QCoro::waitFor(c.client.trafficResetRequest())->code, 4090);

    EXPECT_EQ(QCoro::waitFor(c.client.dailyCheckinStatus())->at("checked_in_today"), false);
    EXPECT_EQ(QCoro::waitFor(c.client.dailyCheckin())->code, 0);
    EXPECT_EQ(QCoro::waitFor(c.client.dailyCheckin())->code, 4202);  // already done today
    EXPECT_EQ(QCoro::waitFor(c.client.dailyCheckinStatus())->at("checked_in_today"), true);
    // A refusing code is no status.
    gw.configure({{"answers", {{"/checkin/status", {{"code", 4001}, {"data", {{"checked_in", true}}}}}}}});
    // The data in this answer is a proper map, so it is the code 4001 that makes the result empty.
    EXPECT_FALSE(QCoro::waitFor(c.client.dailyCheckinStatus()).has_value());
}

TEST_F(OpsTest, TrafficResetAndCheckinSwallowTransportFailures) {
    OpsClient c(gw, dir);
    c.signInAsGuest();
    // Replacing the table after the sign-in keeps the session but leaves a silent address to call.
    // The operations get past the session check and fail in transport.
    c.table({QString::fromLatin1(kSilent)});
    // These four turn the failure into an empty optional, the same value that a missing session
    // gives. The log lines checked below tell the two cases apart.
    EXPECT_FALSE(QCoro::waitFor(c.client.trafficResetStatus()).has_value());
    EXPECT_FALSE(QCoro::waitFor(c.client.trafficResetRequest()).has_value());
    EXPECT_FALSE(QCoro::waitFor(c.client.dailyCheckinStatus()).has_value());
    EXPECT_FALSE(QCoro::waitFor(c.client.dailyCheckin()).has_value());
    for (const auto &line :
         {u"traffic reset status transport failed: "_s, u"traffic reset request transport failed: "_s,
          u"daily checkin status transport failed: "_s, u"daily checkin transport failed: "_s})
        EXPECT_TRUE(logged(line)) << line.toStdString();
    // The other reads pass the failure on.
    EXPECT_FALSE(QCoro::waitFor(c.client.usage()).ok());
}

TEST_F(OpsTest, GuestBindKeepsTheSessionAndDropsTheGuestMark) {
    OpsClient c(gw, dir);
    c.signInAsGuest();
    EXPECT_TRUE(c.client.isGuestSession());
    const qint64 uid = c.client.uid();
    // Fills the subscription cache, so the test can see it survive a failed bind and disappear
    // with a successful one.
    ASSERT_TRUE(QCoro::waitFor(c.client.fetchSubscription()).ok());
    ASSERT_TRUE(QCoro::waitFor(c.client.sendEmailVerify(u"bound@example.test"_s)).ok());

    const auto wrong = QCoro::waitFor(c.client.guestBind(u"bound@example.test"_s, u"1"_s, u"pw"_s));
    EXPECT_EQ(wrong.value(), (ojson{{"success", false}, {"code", 4012}, {"message", "wrong e-mail code"}}));
    // A refused bind changes nothing on the client: the cached subscription is still there.
    EXPECT_TRUE(c.client.subscription().cached().has_value());

    const auto bound = QCoro::waitFor(c.client.guestBind(u"bound@example.test"_s, u"246810"_s, u"pw"_s));
    // The uid in the answer is the guest's own. Binding turns the same account into a named one,
    // so the session goes on without a new sign-in.
    EXPECT_EQ(bound.value(), (ojson{{"success", true}, {"message", "ok"}, {"uid", uid}}));
    EXPECT_EQ(c.client.uid(), uid);
    EXPECT_TRUE(c.client.hasSession());
    EXPECT_EQ(c.client.email(), u"bound@example.test"_s);
    EXPECT_FALSE(c.client.isGuestSession());
    EXPECT_EQ(c.prefs.getString(u"gw_email"_s), u"bound@example.test"_s);
    // The cache is dropped although the uid is the same, so the next read cannot be served with
    // what was fetched for the guest.
    EXPECT_FALSE(c.client.subscription().cached().has_value());
    const auto reqs = requestsTo("/guest/bind");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(bodyKeys(reqs[1]), (std::vector<std::string>{"email", "passwd", "email_code"}));
    // The bind is signed as the guest session that is being bound, unlike login and register,
    // which carry uid 0.
    EXPECT_EQ(headerOf(reqs[1], "x-uid"), std::to_string(uid));
}

TEST_F(OpsTest, ShopOrderLifecycle) {
    OpsClient c(gw, dir);
    c.signInAsGuest();
    const auto created = QCoro::waitFor(c.client.shopCreateOrder(ojson{{"plan_id", 2}, {"period", "month_price"}}));
    ASSERT_TRUE(created.ok());
    // The code has to be checked before data is read, because the trade number for the rest of the
    // test comes out of data.
    ASSERT_EQ(created.value().code, 0);
    const QString tradeNo = QString::fromStdString(created.value().data->at("trade_no").get<std::string>());
    // The order starts at status 0. The cancel below moves it to 2, which the order list then
    // shows.
    EXPECT_EQ(QCoro::waitFor(c.client.shopCheckOrder(tradeNo)).value().data->at("status"), 0);
    EXPECT_EQ(QCoro::waitFor(c.client.shopCheckCoupon(u"NOPE"_s, 2)).value().code, 4060);
    EXPECT_EQ(QCoro::waitFor(c.client.shopCancelOrder(tradeNo)).value().code, 0);
    // The order has already been cancelled, so the same call gives 4092 instead of passing as a
    // harmless repeat.
    EXPECT_EQ(QCoro::waitFor(c.client.shopCancelOrder(tradeNo)).value().code, 4092);
    const auto orders = QCoro::waitFor(c.client.shopOrders());
    EXPECT_EQ(orders.value().data->at(0)["status"], 2);
    EXPECT_EQ(bodyOf(requestsTo("/coupon/check")[0]), (json{{"code", "NOPE"}, {"plan_id", 2}}));
}

// The heartbeat request alone: signed as the session is, any object taken. Its
// scheduler ticket and reply belong to the heartbeat, which hands them to the
// scheduler it was given; the client's neighbours hear nothing of it.
TEST_F(OpsTest, HeartbeatIsTheRequestAlone) {
    auto neighbours = std::make_shared<RecordingNeighbours>();
    neighbours->acceptAnswer = true;
    OpsClient c(gw, dir);
    c.client.setNeighbours(neighbours);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table({QString::fromLatin1(kOk)});

    // Sent before a sign-in and with a number as scheduler_context. Neither stops the request; it
    // goes out with uid 0.
    const auto first = QCoro::waitFor(c.client.heartbeat(ojson{{"v", 1}, {"scheduler_context", 5}}));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(headerOf(requestsTo("/heartbeat")[0], "x-uid"), "0");

    c.signInAsGuest();
    // Drops whatever init() and the sign-in left in the list, so the check at the end covers the
    // heartbeats from here on.
    neighbours->calls.clear();
    const auto second = QCoro::waitFor(c.client.heartbeat(ojson{{"v", 1}, {"scheduler_context", "ctx-1"}}));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(headerOf(requestsTo("/heartbeat").back(), "x-uid"), std::to_string(c.client.uid()));
    EXPECT_EQ(bodyOf(requestsTo("/heartbeat").back()), (json{{"v", 1}, {"scheduler_context", "ctx-1"}}));

    // The heartbeat's keys are the client's own business: any object is taken.
    EXPECT_EQ(QCoro::waitFor(c.client.heartbeat(ojson{{"cpu", 3}})).value().code, 0);
    EXPECT_EQ(QCoro::waitFor(c.client.heartbeat(ojson::array())).value().code, 0);
    // An array is taken as well, but it is not an object, so the body goes out as an empty one.
    EXPECT_EQ(bodyOf(requestsTo("/heartbeat").back()), json::object());

    gw.configure({{"answers", {{"/heartbeat", {{"code", 4220}}}}}});
    // A refusing code comes back as the value of an ok result, not as an error, so the caller has
    // to look at code.
    EXPECT_EQ(QCoro::waitFor(c.client.heartbeat(ojson{{"v", 1}})).value().code, 4220);
    EXPECT_EQ(neighbours->calls, std::vector<std::string>());
}

TEST_F(OpsTest, SignOutAndNetworkChangeRenewTheSchedulerContext) {
    auto neighbours = std::make_shared<RecordingNeighbours>();
    OpsClient c(gw, dir);
    c.client.setNeighbours(neighbours);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table({QString::fromLatin1(kOk)});
    c.signInAsGuest();
    // Binds the guest's uid directly, so that the bind to 0 at sign-out is a change of account and
    // has to renew the context.
    neighbours->bindAccount(c.client.uid());

    // A network change: a new context, the runtime told, and a new region context.
    neighbours->lifecycle.clear();
    const QString before = neighbours->schedulerContext();
    const int generation = c.client.requests().regionGeneration();
    c.client.rotateRegionNetworkEpoch();
    EXPECT_EQ(neighbours->lifecycle, (std::vector<std::string>{"rotate", "refresh"}));
    EXPECT_NE(neighbours->schedulerContext(), before);
    // Exactly one step is expected: a single network change may not renew the region context
    // twice.
    EXPECT_EQ(c.client.requests().regionGeneration(), generation + 1);

    // Signing out binds the session to no account (a new account: a new
    // context), then refreshes.
    neighbours->lifecycle.clear();
    const QString signedIn = neighbours->schedulerContext();
    QCoro::waitFor(c.client.logout());
    EXPECT_EQ(c.client.uid(), 0);
    // The whole list is compared, so a second rotation, or a refresh that comes before the bind,
    // fails the test. The refresh has to come last to see the new context.
    EXPECT_EQ(neighbours->lifecycle, (std::vector<std::string>{"bind:0", "rotate", "refresh"}));
    EXPECT_NE(neighbours->schedulerContext(), signedIn);
}

TEST_F(OpsTest, ReportsAreUnsignedWithoutASession) {
    OpsClient c(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table({QString::fromLatin1(kOk)});
    EXPECT_EQ(QCoro::waitFor(c.client.reportClientEvents(ojson::array({{{"e", "a"}}, {{"e", "b"}}})))
                  .value()
                  .data->at("accepted"),
              2);
    EXPECT_EQ(QCoro::waitFor(c.client.reportClientCrash(ojson{{"kind", "abort"}})).value().code, 0);
    // Reports go out with uid 0 when there is no session, so a failure before the sign-in can be
    // reported too.
    EXPECT_EQ(headerOf(requestsTo("/client/events")[0], "x-uid"), "0");
    EXPECT_EQ(bodyOf(requestsTo("/client/crash")[0]), (json{{"kind", "abort"}}));
}
