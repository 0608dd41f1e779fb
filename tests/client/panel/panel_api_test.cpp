#include "antiblock/ops_fixture.h"
#include "common/panel/panel_api.h"
#include "common/panel/shop_checkout.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A facade over one stand-in client, as the start-up makes it.
struct Panel {
    Panel(StandInGateway &gw, const pelko::testing::TempDir &dir)
        : c(gw, dir), api(GatewayParts{c.transport, c.pool, c.client, c.prefs}) {}

    // The assertions need a void function and return only from this helper. After a failure here
    // the calling test still goes on, so its later failures may just follow from this one.
    void signInAs(const QString &email, const QString &password) {
        ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
        c.table({QString::fromLatin1(OpsTest::kOk)});
        const auto r = QCoro::waitFor(api.login(email, password));
        ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
        // A refused sign-in is also an ok outcome, so the success flag in the map has to be
        // checked as well.
        ASSERT_EQ(r.value()["success"], true) << r.value().dump();
        c.table({QString::fromLatin1(OpsTest::kOk)});
    }

    // Must stay declared before api: members are built in this order and destroyed in reverse, so
    // the client exists before its parts are handed over and goes away after the facade.
    OpsClient c;
    PanelApi api;
};

// Builds the gateway's reply envelope. Passing nullptr as data gives a JSON null, which keeps the
// data key present.
Json answer(int code, const char *msg, Json data) {
    return Json{{"code", code}, {"msg", msg}, {"data", std::move(data)}};
}

// Two shop reads started together, each awaited after both have started.
QCoro::Task<std::pair<GwOutcome<Json>, GwOutcome<Json>>> readOrdersTwice(PanelApi &api) {
    // The task holds api by reference while it is suspended, so the facade must outlive it; the
    // caller ensures that by waiting for the task to finish.
    auto first = api.getOrders();
    auto second = api.getOrders();
    GwOutcome<Json> a = co_await std::move(first);
    GwOutcome<Json> b = co_await std::move(second);
    co_return std::pair(std::move(a), std::move(b));
}

// The map for code 4003. It carries no code, and the gateway's own message, such as "expired",
// does not appear in it.
const char *const kExpired = R"({"success":false,"message":"登录信息已过期，请退出后重新登录再试"})";

TEST_F(OpsTest, WithoutASessionNothingIsAskedOfTheGateway) {
    Panel p(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(p.c.client.init()).ok());
    p.c.table({QString::fromLatin1(kOk)});
    // Drops what init and the table set-up may have sent, so the empty record at the end speaks
    // only for the facade calls below.
    gw.clearRequests();
    EXPECT_FALSE(p.api.isLoggedIn());
    EXPECT_EQ(p.api.token(), std::nullopt);
    EXPECT_EQ(p.api.fetchSubscribeUrl(), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(p.api.getUserInfo()).dump(), R"({"data":null})");
    EXPECT_TRUE(gw.requests().empty()) << gw.requests().dump();
}

TEST_F(OpsTest, SignInRemembersTheEmailAndSignOutForgetsThePanelKeys) {
    Panel p(gw, dir);
    ASSERT_TRUE(QCoro::waitFor(p.c.client.init()).ok());
    p.c.table({QString::fromLatin1(kOk)});
    const auto wrong = QCoro::waitFor(p.api.login(u"ann@example.test"_s, u"wrong"_s));
    ASSERT_TRUE(wrong.ok());
    EXPECT_EQ(wrong.value()["success"], false);
    EXPECT_FALSE(p.c.prefs.contains(u"panel_email"_s));

    p.signInAs(u"ann@example.test"_s, u"correct horse"_s);
    EXPECT_EQ(p.c.prefs.getString(u"panel_email"_s), u"ann@example.test"_s);
    EXPECT_EQ(p.api.token(), u"bm-gqnrkjh"_s);
    EXPECT_EQ(p.api.fetchSubscribeUrl(), u"gateway://subscription"_s);

    // Set by hand so that the loop below proves clearToken removes these keys, instead of finding
    // keys that were not there.
    ASSERT_TRUE(p.c.prefs.setString(u"panel_cookie"_s, u"c"_s));
    ASSERT_TRUE(p.c.prefs.setString(u"panel_sub_token"_s, u"t"_s));
    QCoro::waitFor(p.api.clearToken());
    for (const QString &key : {u"panel_email"_s, u"panel_cookie"_s, u"panel_sub_token"_s, u"gw_uid"_s})
        EXPECT_FALSE(p.c.prefs.contains(key)) << key.toStdString();
    EXPECT_FALSE(p.api.isLoggedIn());
    EXPECT_EQ(p.api.rememberedEmail(), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(p.api.getUserInfo()).dump(), R"({"data":null})");
}

// Code 4003 on a guest session leads to one /guest request and, if that succeeds, one repeat of
// the read. An account session is not renewed and gets the expired map at once.
TEST_F(OpsTest, AnExpiredGuestSessionIsRenewedOnceAndTheReadRepeated) {
    struct Case {
        const char *name;
        bool guest;
        Json queues;  // answers of /orders and /guest after the sign-in
        size_t guestCalls, orderCalls;
        const char *map;
    };
    const Json orders = Json{{"orders", Json::array({1})}};
    // In the first row /orders answers 4003, /guest renews, and the second /orders gives the data:
    // one guest call, two order calls. If /guest answers 5000, /orders is not repeated and the map
    // reports the expiry, not the 5000. Code 4100 with an empty message keeps its code and gets
    // the general text.
    const Case cases[] = {
        {"guest, renewed", true, Json{{"/orders", {answer(4003, "expired", nullptr), answer(0, "ok", orders)}}}, 1, 2,
         R"({"data":{"orders":[1]}})"},
        {"account session: expired map at once", false, Json{{"/orders", {answer(4003, "expired", nullptr)}}}, 0, 1,
         kExpired},
        {"guest refused: the first answer", true,
         Json{{"/orders", {answer(4003, "expired", nullptr)}}, {"/guest", {answer(5000, "closed", nullptr)}}}, 1, 1,
         kExpired},
        {"other codes are no expiry", true, Json{{"/orders", {answer(4100, "", nullptr)}}}, 0, 1,
         R"({"success":false,"code":4100,"message":"操作失败"})"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Panel p(gw, dir);
        if (k.guest) p.c.signInAsGuest();
        else p.signInAs(u"ann@example.test"_s, u"correct horse"_s);
        // Both steps come after the sign-in, so its own requests neither use up a queued answer
        // nor enter the counts.
        gw.configure({{"answerQueues", k.queues}});
        gw.clearRequests();
        const auto r = QCoro::waitFor(p.api.getOrders());
        ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
        EXPECT_EQ(r.value().dump(), Json::parse(k.map).dump());
        EXPECT_EQ(requestsTo("/guest").size(), k.guestCalls);
        EXPECT_EQ(requestsTo("/orders").size(), k.orderCalls);
        // The gateway is shared by all rows while the Panel is new in each, so leftover answers
        // must not reach the next row's sign-in.
        gw.configure({{"answerQueues", Json::object()}});
    }
}

TEST_F(OpsTest, ReadsThatMeetTheSameExpiryShareOneGuestSession) {
    Panel p(gw, dir);
    p.c.signInAsGuest();
    const Json expired = answer(4003, "expired", nullptr);
    // Both first reads take an expired answer; the two repeats then take n=1 and n=2. That makes
    // four /orders requests around a single /guest.
    gw.configure({{"answerQueues",
                   {{"/orders", {expired, expired, answer(0, "ok", Json{{"n", 1}}), answer(0, "ok", Json{{"n", 2}})}}}},
                  // The second read's expiry arrives while the first one's renewal is held.
                  {"delayMs", {{"/guest", 400}}}});
    gw.clearRequests();
    const auto [a, b] = QCoro::waitFor(readOrdersTwice(p.api));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(requestsTo("/guest").size(), 1u);
    EXPECT_EQ(requestsTo("/orders").size(), 4u);
    // Each got one of the repeated answers.
    EXPECT_TRUE(a.value().contains("data") && b.value().contains("data")) << a.value().dump() << b.value().dump();
    // Which read gets n=1 is not fixed, so only the difference is checked. Equal values would mean
    // that one repeated answer had been handed to both.
    EXPECT_NE(a.value(), b.value());
}

// The wallet is optional to the user info: when its answer is refused or malformed, balance
// becomes null and the other fields are still filled in.
TEST_F(OpsTest, UserInfoTakesTheUsageLineAndOnlyWholeCentsOfTheWallet) {
    struct Case {
        const char *name;
        Json wallet;  // the /wallet answer
        const char *balance;
        // None means the wallet_currency key must be absent, not null. The 12.5 row sends USD and
        // still expects none, so the currency appears only beside a usable balance.
        std::optional<const char *> currency;
    };
    const Case cases[] = {
        {"whole cents", answer(0, "ok", Json{{"balance_cents", 1250}, {"currency", "USD"}}), "1250", "\"USD\""},
        {"a real is no cents", answer(0, "ok", Json{{"balance_cents", 12.5}, {"currency", "USD"}}), "null", {}},
        {"a whole real is no cents either", answer(0, "ok", Json{{"balance_cents", 12.0}}), "null", {}},
        {"refused", answer(5000, "down", nullptr), "null", {}},
        {"not a map", answer(0, "ok", Json::array()), "null", {}},
    };
    Panel p(gw, dir);
    p.signInAs(u"ann@example.test"_s, u"correct horse"_s);
    // upload, download, total and expire become u, d, transfer_enable and expired_at. The second
    // total is not a number and must not replace the first.
    gw.configure({{"subscriptionUserinfo", "upload=1; download=2; total=1073741824; expire=0; total=x"}});
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        gw.configure({{"answers", {{"/wallet", k.wallet}}}});
        const Json out = QCoro::waitFor(p.api.getUserInfo());
        const Json &info = out["data"];
        EXPECT_EQ(info["email"], "ann@example.test");
        EXPECT_EQ(info["plan_id"], 1);
        // Compared as text because JSON numbers compare by value: 1250.0 would equal 1250 but
        // dumps differently.
        EXPECT_EQ(info["balance"].dump(), k.balance);
        EXPECT_EQ(info.contains("wallet_currency"), k.currency.has_value());
        if (k.currency) {
            EXPECT_EQ(info["wallet_currency"].dump(), *k.currency);
        }
        EXPECT_TRUE(info["transfer_enable"].is_number_integer());
        EXPECT_EQ(info["transfer_enable"], 1073741824);
        EXPECT_EQ(info["u"], 1);
        EXPECT_EQ(info["d"], 2);
        EXPECT_EQ(info["expired_at"], 0);
    }
}

TEST_F(OpsTest, AGuestWithoutAnEmailIsRenewedOnceAndShowsTheRememberedOne) {
    Panel p(gw, dir);
    p.signInAs(u"ann@example.test"_s, u"correct horse"_s);
    // Unlike clearToken, the client's own logout leaves the remembered email in place, which the
    // reads below depend on.
    QCoro::waitFor(p.c.client.logout());
    p.c.signInAsGuest();
    ASSERT_TRUE(p.c.client.email().isEmpty());
    gw.clearRequests();
    // The second round shows that the renewal is not tried again on every read: both rounds
    // together make one /guest request.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Json out = QCoro::waitFor(p.api.getUserInfo());
        EXPECT_EQ(out["data"]["email"], "ann@example.test");
    }
    EXPECT_EQ(requestsTo("/guest").size(), 1u);
}

// A refused order is still an ok outcome of checkout(), with the refusal inside the map.
// fromResult turns it into an error, using the gateway's message if there is one and the given
// fallback otherwise.
TEST_F(OpsTest, ACheckoutIsPayableOnlyAtASafeAddressOrSettled) {
    struct Case {
        const char *name;
        Json answer;
        std::optional<ShopCheckout> checkout;  // none: fails with `failure`
        QString failure = u"Payment failed"_s;
    };
    // The fields are, in order, address, state, amount, wallet amount and wallet balance, as the
    // money row shows.
    const auto at = [](const char *url) { return ShopCheckout{QString::fromUtf8(url), {}, {}, {}, {}}; };
    const auto paid = ShopCheckout{QString(), u"paid"_s, {}, {}, {}};
    // A settled state needs no address, so the delivered row drops its http link instead of
    // failing. Integer type -1 counts as paid, but -1.0 does not. Unusable money leaves its text
    // empty and the checkout payable: 7 cents of "usd", -1 and 19.5 are all skipped. The currency
    // code must match as a whole, so "USD" with a line break after it is refused too.
    const Case cases[] = {
        {"state paid, no address", answer(0, "ok", Json{{"state", "paid"}}), paid},
        {"type -1 alone", answer(0, "ok", Json{{"type", -1}}), paid},
        {"type -1.0 is no settlement", answer(0, "ok", Json{{"type", -1.0}}), std::nullopt},
        {"delivered keeps its state", answer(0, "ok", Json{{"state", "delivered"}, {"url", "http://x.test"}}),
         ShopCheckout{QString(), u"delivered"_s, {}, {}, {}}},
        {"plain http", answer(0, "ok", Json{{"url", "http://pay.test/o/1"}}), std::nullopt},
        {"bare https text", answer(0, "ok", Json("https://pay.test/o/1")), at("https://pay.test/o/1")},
        {"payment_url when url is absent", answer(0, "ok", Json{{"payment_url", "https://pay.test/p"}}),
         at("https://pay.test/p")},
        {"user-info refused", answer(0, "ok", Json{{"url", "https://me:pw@pay.test/"}}), std::nullopt},
        {"no host refused", answer(0, "ok", Json{{"url", "https:///o/1"}}), std::nullopt},
        {"pending with its state", answer(0, "ok", Json{{"url", "https://pay.test/a"}, {"state", "pending"}}),
         ShopCheckout{u"https://pay.test/a"_s, u"pending"_s, {}, {}, {}}},
        {"money texts",
         answer(0, "ok",
                Json{{"url", "https://pay.test/a"},
                     {"amount_cents", 1999},
                     {"currency", "USD"},
                     {"wallet_amount_cents", 5},
                     {"wallet_balance_cents", 100},
                     {"wallet_currency", "EUR"}}),
         ShopCheckout{u"https://pay.test/a"_s, {}, u"USD 19.99"_s, u"EUR 0.05"_s, u"EUR 1.00"_s}},
        {"no money but from whole cents of an upper-case code",
         answer(0, "ok",
                Json{{"url", "https://pay.test/a"},
                     {"amount_cents", 7},
                     {"currency", "usd"},
                     {"wallet_amount_cents", -1},
                     {"wallet_balance_cents", 19.5},
                     {"wallet_currency", "USD"}}),
         at("https://pay.test/a")},
        {"a currency code with a line break after it",
         answer(0, "ok", Json{{"url", "https://pay.test/a"}, {"amount_cents", 7}, {"currency", "USD\n"}}),
         at("https://pay.test/a")},
        {"refused with a message", answer(4100, "order closed", nullptr), std::nullopt, u"order closed"_s},
        {"expired session", answer(4003, "", nullptr), std::nullopt, u"登录信息已过期，请退出后重新登录再试"_s},
    };
    Panel p(gw, dir);
    p.signInAs(u"ann@example.test"_s, u"correct horse"_s);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        gw.configure({{"answers", {{"/order/checkout", k.answer}}}});
        const auto map = QCoro::waitFor(p.api.checkout(u"T1"_s, 2));
        ASSERT_TRUE(map.ok()) << map.error().toString().toStdString();
        // The fallback equals the default of Case::failure, so rows that name no message expect
        // this text.
        const auto r = ShopCheckout::fromResult(map.value(), u"Payment failed"_s);
        if (k.checkout) {
            ASSERT_TRUE(r.ok()) << r.error().message.toStdString();
            EXPECT_EQ(r.value(), *k.checkout);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, k.failure);
        }
    }
}

}  // namespace
