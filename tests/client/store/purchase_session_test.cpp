#include "antiblock/ops_fixture.h"
#include "common/panel/panel_api.h"
#include "common/store_catalog/store_orders.h"
#include "common/store_purchase/payment_watch.h"
#include "common/store_purchase/purchase_session.h"
#include "support/fake_clock.h"

#include <QCoroTimer>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A signed-in facade over one stand-in client.
struct Panel {
    // c is declared first because api is built from its parts. The checks are EXPECT because
    // GoogleTest's ASSERT macros cannot be used in a constructor.
    Panel(StandInGateway &gw, const pelko::testing::TempDir &dir)
        : c(gw, dir), api(GatewayParts{c.transport, c.pool, c.client, c.prefs}) {
        EXPECT_TRUE(QCoro::waitFor(c.client.init()).ok());
        c.table({QString::fromLatin1(OpsTest::kOk)});
        const auto r = QCoro::waitFor(api.login(u"ann@example.test"_s, u"correct horse"_s));
        EXPECT_TRUE(r.ok() && r.value()["success"] == true);
        c.table({QString::fromLatin1(OpsTest::kOk)});
    }
    OpsClient c;
    PanelApi api;
};

// The pages around the purchase, recording what was asked of them in order.
struct FakeScreen final : PurchaseScreen {
    explicit FakeScreen(PanelApi &api) : api(api) {}

    void purchaseChanged() override {}
    void showMessage(const QString &text) override { messages << text; }
    // False plays a user who goes back with the orders still open. True comes only after each open
    // order has been cancelled through the API, so the session finds none when it goes on.
    QCoro::Task<bool> settleOpenOrders() override {
        events.push_back("settle");
        if (!settleByCancelling) co_return false;
        const auto orders = co_await api.getOrders();
        for (const Json &order : orders.value()["data"]) {
            // Paid and cancelled orders stay in the account's list, and there is nothing to settle
            // in them.
            if (!isOpenOrder(order)) continue;
            auto cancelling = api.cancelOrder(QString::fromStdString(order["trade_no"].get<std::string>()));
            const auto cancelled = co_await std::move(cancelling);
            EXPECT_TRUE(cancelled.ok());
        }
        co_return true;
    }
    QCoro::Task<std::optional<bool>> pay(PaymentHandOff handOff) override {
        events.push_back("pay " + handOff.tradeNo.toStdString());
        co_return payResult;
    }
    QCoro::Task<> fetchSubscription() override {
        events.push_back("subscription");
        co_return;
    }
    // The two texts let a test tell a close after the payment page from one that merely leaves the
    // purchase.
    void closePurchase(bool orderCreated) override { events.push_back(orderCreated ? "close created" : "close"); }

    PanelApi &api;
    bool settleByCancelling = true;
    // True is paid and false is left unpaid; either way the purchase closes afterwards.
    std::optional<bool> payResult = true;
    std::vector<std::string> events;
    QStringList messages;
};

// Prices are in cents: 1990 is shown as "USD 19.90". There is no quarter_price, which the steps
// test uses to see the session fall back to a period that is sold.
const Json kPlan = Json::parse(R"({"id":2,"name":"Family","month_price":1990,"year_price":19900})");

// A session on the payment step with its methods loaded.
struct Purchase {
    // The clock and the screen are declared above the session because its constructor is given
    // both.
    Purchase(Panel &p, Json plan = kPlan, QString period = u"month_price"_s)
        : screen(p.api), session(p.api, clock, screen, std::move(plan), period) {
        QCoro::waitFor(session.start());
        // Skips the period and review steps, so the first press is already the one that confirms
        // the purchase.
        session.goToStep(PurchaseSession::paymentStep);
    }
    void press() { QCoro::waitFor(session.primary()); }

    pelko::testing::FakeClock clock;
    FakeScreen screen;
    PurchaseSession session;
};

// A request without a trade_no gives an empty string instead of throwing, and then fails the
// comparison.
std::string tradeNoOf(const Json &request) { return bodyOf(request).value("trade_no", std::string()); }

TEST_F(OpsTest, RetriesAfterAFailedCheckoutPayTheSameOrder) {
    Panel p(gw, dir);
    Purchase buy(p);
    // Only the checkout is refused; the creation before it goes through, which leaves an order
    // without a payment.
    gw.configure({{"answers", {{"/order/checkout", {{"code", 4100}, {"msg", "gateway busy"}, {"data", nullptr}}}}}});
    buy.press();
    ASSERT_TRUE(buy.session.tradeNo());
    EXPECT_EQ(buy.screen.messages, (QStringList{u"Order created"_s, u"gateway busy"_s}));
    EXPECT_EQ(buy.session.primaryLabel(), u"Pay now"_s);
    EXPECT_FALSE(buy.session.busy());
    // The payment page opens only after a checkout succeeds, so the refusal leaves no pay event.
    EXPECT_TRUE(buy.screen.events.empty());

    buy.press();  // the same refusal again
    gw.configure({{"answers", Json::object()}});
    buy.press();
    const std::string tradeNo = buy.session.tradeNo()->toStdString();
    // Three presses make one creation and three checkouts, all with the same order number. A
    // second creation would leave the user with two orders for one purchase.
    EXPECT_EQ(requestsTo("/order/create").size(), 1u);
    const Json checkouts = requestsTo("/order/checkout");
    ASSERT_EQ(checkouts.size(), 3u);
    for (const Json &c : checkouts) EXPECT_EQ(tradeNoOf(c), tradeNo);
    // Paid: the panel is asked once more, then the subscription, then the store's order tab.
    EXPECT_EQ(requestsTo("/order/check").size(), 1u);
    EXPECT_EQ(buy.screen.events, (std::vector<std::string>{"pay " + tradeNo, "subscription", "close created"}));
}

TEST_F(OpsTest, AnOpenOrderSendsTheUserToSettleItFirst) {
    Panel p(gw, dir);
    // Made directly through the API, so the session knows nothing of this order until it looks for
    // open ones.
    ASSERT_TRUE(QCoro::waitFor(p.api.createOrder(Json{{"plan_id", 1}, {"period", "month_price"}})).ok());
    Purchase buy(p);

    buy.screen.settleByCancelling = false;  // the user goes back from the list
    buy.press();
    EXPECT_EQ(buy.screen.events, std::vector<std::string>{"settle"});
    // Going back from the list is not a failure: the step stays, and no message or error appears.
    EXPECT_EQ(buy.session.step(), PurchaseSession::paymentStep);
    EXPECT_FALSE(buy.session.busy());
    EXPECT_TRUE(buy.screen.messages.isEmpty());
    EXPECT_TRUE(buy.session.purchaseError().isEmpty());

    buy.screen.settleByCancelling = true;
    buy.press();
    // Settling does not place the new order by itself; the user is taken back to the review and
    // has to confirm again.
    EXPECT_EQ(buy.session.step(), PurchaseSession::reviewStep);
    EXPECT_FALSE(buy.session.orderExists());
    EXPECT_EQ(requestsTo("/order/create").size(), 1u);  // the open order made above, nothing more

    buy.press();  // review → payment
    buy.press();
    EXPECT_EQ(requestsTo("/order/create").size(), 2u);
    EXPECT_TRUE(buy.session.orderExists());
}

TEST_F(OpsTest, ARefusedCreationShowsTheServersReasonUntilTheNextPress) {
    Panel p(gw, dir);
    Purchase buy(p);
    // A queued answer is used up by one request, unlike an entry in "answers", which stays until
    // it is configured away. The first creation is refused and the second gets the normal answer.
    gw.configure({{"answerQueues",
                   {{"/order/create", Json::array({{{"code", 4100}, {"msg", "plan sold out"}, {"data", nullptr}}})}}}});
    buy.press();
    EXPECT_EQ(buy.session.purchaseError(), u"plan sold out"_s);
    EXPECT_FALSE(buy.session.orderExists());
    EXPECT_EQ(buy.session.primaryLabel(), u"Confirm purchase"_s);
    // The failure looked for open orders once more before it was shown.
    EXPECT_EQ(requestsTo("/orders").size(), 2u);

    buy.press();
    EXPECT_TRUE(buy.session.purchaseError().isEmpty());
    EXPECT_TRUE(buy.session.orderExists());
}

TEST_F(OpsTest, TheOrderIsCreatedWithItsKeysInOrderAndTheCouponAsTyped) {
    struct Case {
        QString coupon;
        std::vector<std::string> keys;
        // Null stands for a body without the coupon key.
        Json couponSent;
    };
    // Compared as a sequence, so the order of the keys in the request matters, not just their
    // presence.
    const std::vector<std::string> withCoupon{"plan_id", "period", "use_wallet", "wallet_only", "coupon_code"};
    const std::vector<std::string> without{"plan_id", "period", "use_wallet", "wallet_only"};
    // The coupon loses the spaces and line break around it and is sent even though it was never
    // checked. One made of spaces alone counts as none.
    const Case cases[] = {
        {u"  NOTCHECKED \n"_s, withCoupon, "NOTCHECKED"},
        {u"   "_s, without, Json()},
        {QString(), without, Json()},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.coupon.toStdString());
        Panel p(gw, dir);
        Purchase buy(p, kPlan, u"year_price"_s);
        buy.screen.payResult = false;
        buy.session.setCouponText(k.coupon);
        // Forgets the requests of the sign-in, the session's start and the earlier rows, so
        // exactly one creation is left to find.
        gw.clearRequests();
        buy.press();
        const Json created = requestsTo("/order/create");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(bodyKeys(created[0]), k.keys);
        const Json body = bodyOf(created[0]);
        EXPECT_EQ(body["plan_id"], 2);
        EXPECT_EQ(body["period"], "year_price");
        EXPECT_EQ(body["use_wallet"], false);
        EXPECT_EQ(body["wallet_only"], false);
        // value() gives null for a missing key, which matches the null in the rows without a
        // coupon.
        EXPECT_EQ(body.value("coupon_code", Json()), k.couponSent);
        // Not paid: the page still closes onto the store's order list.
        EXPECT_EQ(buy.screen.events.back(), "close created");
        // The rows share one gateway account, and an order left open would send the next row to
        // settle it first.
        QCoro::waitFor(p.api.cancelOrder(*buy.session.tradeNo()));
    }
}

TEST_F(OpsTest, TheWalletMethodIsChosenExactlyWhenTheWalletPaysEverything) {
    Panel p(gw, dir);
    {
        // A plan that costs nothing picks the wallet method although the user never turned the
        // wallet on, and the order body asks for wallet_only.
        Purchase free(p, Json::parse(R"({"id":1,"month_price":0})"));
        EXPECT_FALSE(free.session.useWallet());
        EXPECT_EQ(free.session.selectedMethod(), kWalletPaymentMethodId);
        EXPECT_TRUE(free.session.walletCoversAll());
        EXPECT_EQ(free.session.orderBody()["wallet_only"], true);
    }
    // With 500 cents in the wallet, the 300 month is covered in full and selects the wallet
    // method. The 1999 year is not: 1999 - 500 = 1499 remains, shown as USD 14.99, and a card
    // method returns.
    gw.configure({{"walletBalance", 500}});
    Purchase cheap(p, Json::parse(R"({"id":1,"month_price":300,"year_price":1999})"));
    EXPECT_EQ(cheap.session.selectedMethod(), 1);
    QCoro::waitFor(cheap.session.setUseWallet(true));
    EXPECT_EQ(cheap.session.selectedMethod(), kWalletPaymentMethodId);
    EXPECT_EQ(cheap.session.bottomAmount(), u"USD 0.00"_s);
    cheap.session.selectPeriod(u"year_price"_s);  // 500 of 1999 from the wallet
    EXPECT_EQ(cheap.session.selectedMethod(), 1);
    EXPECT_EQ(cheap.session.walletAppliedCents(), 500);
    EXPECT_EQ(cheap.session.bottomAmount(), u"USD 14.99"_s);
    // Card 2 is chosen while the year is selected, then the month puts the wallet in its place.
    // Turning the wallet off afterwards gives method 1, not the 2 picked here.
    cheap.session.selectMethod(2);
    cheap.session.selectPeriod(u"month_price"_s);
    EXPECT_EQ(cheap.session.selectedMethod(), kWalletPaymentMethodId);
    QCoro::waitFor(cheap.session.setUseWallet(false));
    EXPECT_EQ(cheap.session.selectedMethod(), 1);  // the user's card was left behind for the wallet
}

TEST_F(OpsTest, WalletLoadsPauseAMinuteAfterARateLimitElseFiveSeconds) {
    struct Case {
        const char *name;
        Json answer;
        bool rateLimited;
        std::chrono::seconds pause;
    };
    // The limit is recognised by the code 429 or by the message, whatever its capitals:
    // "Rate_Limit reached" counts even with code 5000. A balance of -1 arrives with code 0 but is
    // treated as a failed load, with the short pause.
    const Case cases[] = {
        {"code 429", {{"code", 429}, {"msg", "slow"}, {"data", nullptr}}, true, 60s},
        {"a message about it", {{"code", 5000}, {"msg", "Rate_Limit reached"}, {"data", nullptr}}, true, 60s},
        {"another refusal", {{"code", 5000}, {"msg", "down"}, {"data", nullptr}}, false, 5s},
        {"an unusable wallet", {{"code", 0}, {"msg", "ok"}, {"data", {{"balance_cents", -1}}}}, false, 5s},
    };
    Panel p(gw, dir);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Lets the new session load a good wallet first, so there is a known balance to keep when
        // the next load fails.
        gw.configure({{"answers", Json::object()}});
        Purchase buy(p);
        QCoro::waitFor(buy.session.setUseWallet(true));
        ASSERT_TRUE(buy.session.wallet().ready());
        buy.clock.advance(5s);
        gw.configure({{"answers", {{"/wallet", k.answer}}}});
        QCoro::waitFor(buy.session.refreshWallet());
        const auto &wallet = buy.session.wallet();
        EXPECT_TRUE(wallet.unavailable());
        EXPECT_EQ(wallet.rateLimited(), k.rateLimited);
        EXPECT_EQ(wallet.wallet(), (StoreWallet{500, u"USD"_s}));  // the last known stays
        // The last balance is kept but not relied on: the button is off and the amount is a dash
        // until a load succeeds.
        EXPECT_FALSE(buy.session.primaryEnabled());
        EXPECT_EQ(buy.session.bottomAmount(), u"—"_s);

        const auto walletReads = requestsTo("/wallet").size();
        // One second short of the pause, 59 or 4 seconds in, a refresh is still not allowed.
        buy.clock.advance(k.pause - 1s);
        EXPECT_FALSE(wallet.canRefresh());
        QCoro::waitFor(buy.session.refreshWallet());
        // A forced load cuts the pause short, unless the server asked to slow down.
        QCoro::waitFor(buy.session.refreshWallet(true));
        // The plain refresh above adds no request in either case. The forced one adds one for an
        // ordinary failure and none under a rate limit.
        EXPECT_EQ(requestsTo("/wallet").size(), walletReads + (k.rateLimited ? 0 : 1));
        if (k.rateLimited) {
            // 59 + 1 = 60 seconds ends the pause. The other rows are left out because their forced
            // load has gone out since, so the first pause no longer applies.
            buy.clock.advance(1s);
            EXPECT_TRUE(wallet.canRefresh());
        }
    }
}

}  // namespace

namespace {

TEST_F(OpsTest, StepsMoveByThePrimaryButtonAndBackByTheRules) {
    Panel p(gw, dir);
    pelko::testing::FakeClock clock;
    FakeScreen screen(p.api);
    // Built without Purchase, so that start() has not run and the state before the methods arrive
    // can be seen.
    PurchaseSession session(p.api, clock, screen, kPlan, u"quarter_price"_s);
    EXPECT_EQ(session.selectedPeriod(), u"month_price"_s);  // not sold: the first that is
    EXPECT_TRUE(session.methodsLoading());
    EXPECT_EQ(session.bottomAmount(), u"USD 19.90"_s);

    struct Step {
        const char *title;
        const char *primary;
        const char *bottomLabel;
    };
    const Step steps[] = {{"Select period", "Review order", "Price"},
                          {"Review order", "Choose payment", "Remaining payment"},
                          {"Payment method", "Confirm purchase", "Remaining payment"}};
    // The loop index doubles as the step's value: 0 is the period, 1 the review and 2 the payment.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(session.step(), step);
        EXPECT_EQ(session.stepTitle(), QString::fromUtf8(steps[step].title));
        EXPECT_EQ(session.primaryLabel(), QString::fromUtf8(steps[step].primary));
        EXPECT_EQ(session.bottomLabel(), QString::fromUtf8(steps[step].bottomLabel));
        if (step == PurchaseSession::paymentStep) {
            EXPECT_FALSE(session.primaryEnabled());  // the methods are still loading
            // Left until the payment step to show that missing methods hold only this step; the
            // first two could be passed without them.
            QCoro::waitFor(session.start());
        }
        EXPECT_TRUE(session.primaryEnabled());
        // Stops short of the last step, where another press would place the order.
        if (step < 2) QCoro::waitFor(session.primary());
    }
    // Wallet use holds the review and payment steps until the wallet is ready.
    gw.configure({{"answers", {{"/wallet", {{"code", 5000}, {"msg", "down"}, {"data", nullptr}}}}}});
    QCoro::waitFor(session.setUseWallet(true));
    EXPECT_FALSE(session.primaryEnabled());
    // Pressing a disabled button must do nothing by itself: primary() is called directly here, and
    // still no order is created.
    QCoro::waitFor(session.primary());
    EXPECT_TRUE(requestsTo("/order/create").empty());
    QCoro::waitFor(session.setUseWallet(false));
    EXPECT_TRUE(session.primaryEnabled());

    session.back();
    EXPECT_EQ(session.step(), PurchaseSession::reviewStep);
    session.systemBack();  // before an order, the system's back steps back too
    EXPECT_EQ(session.step(), PurchaseSession::periodStep);
    EXPECT_TRUE(screen.events.empty());
    // On the first step there is nothing to go back to, so the purchase closes, with no order
    // created.
    session.systemBack();
    EXPECT_EQ(screen.events, std::vector<std::string>{"close"});
}

TEST_F(OpsTest, OnceAnOrderExistsBackClosesAndTheMethodStaysAsItWas) {
    Panel p(gw, dir);
    Purchase buy(p);
    // The refused checkout leaves the session on the payment step with an order already made, the
    // state this test is about.
    gw.configure({{"answers", {{"/order/checkout", {{"code", 4100}, {"msg", "busy"}, {"data", nullptr}}}}}});
    buy.press();
    ASSERT_TRUE(buy.session.orderExists());
    // The choice is ignored once the order exists; method 1 stays selected, also through the
    // change of period below.
    buy.session.selectMethod(2);
    EXPECT_EQ(buy.session.selectedMethod(), 1);
    buy.session.selectPeriod(u"year_price"_s);
    EXPECT_EQ(buy.session.selectedMethod(), 1);
    // Back no longer returns to the review, where the purchase could be changed under an existing
    // order. It closes the page and leaves the step as it was.
    buy.session.back();
    EXPECT_EQ(buy.screen.events, std::vector<std::string>{"close"});
    EXPECT_EQ(buy.session.step(), PurchaseSession::paymentStep);
}

TEST_F(OpsTest, ACouponIsCheckedWithoutChangingTheAmounts) {
    Panel p(gw, dir);
    Purchase buy(p);
    struct Case {
        QString code;
        // Nullopt means no verdict at all, which differs from a verdict that the coupon is
        // invalid.
        std::optional<QString> message;
        bool valid;
    };
    const Case cases[] = {
        {u" SAVE10 "_s, u"Coupon valid"_s, true},
        {u"NOPE"_s, u"Coupon invalid"_s, false},
        {u"   "_s, std::nullopt, false},  // nothing is asked
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.code.toStdString());
        buy.session.setCouponText(k.code);
        QCoro::waitFor(buy.session.checkCoupon());
        EXPECT_EQ(buy.session.couponMessage(), k.message);
        EXPECT_EQ(buy.session.couponValid(), k.valid);
        // Even a valid coupon leaves the shown amount at the plan's full price.
        EXPECT_EQ(buy.session.bottomAmount(), u"USD 19.90"_s);
    }
    // Three rows but two requests, since the blank code is never sent. The first goes out trimmed,
    // as "SAVE10", together with the plan's id.
    EXPECT_EQ(requestsTo("/coupon/check").size(), 2u);
    EXPECT_EQ(bodyOf(requestsTo("/coupon/check")[0]), (Json{{"code", "SAVE10"}, {"plan_id", 2}}));
    buy.session.setCouponText(u"SAVE10"_s);
    QCoro::waitFor(buy.session.checkCoupon());
    buy.session.setCouponText(u"SAVE1"_s);  // editing clears the verdict
    EXPECT_EQ(buy.session.couponMessage(), std::nullopt);
    EXPECT_FALSE(buy.session.couponValid());
}

}  // namespace

namespace {

// The payment page's watch over the stand-in's order check, on the rig's clock:
// the poll's ticks move only while no check is waiting for its answer.
struct WatchingScreen final : PurchaseScreen, PaymentWatchHost {
    // The clock has to be the one the test moves the session on, and both it and the API must
    // outlive this screen, which holds references to them.
    WatchingScreen(PanelApi &api, pelko::testing::FakeClock &clock) : api(api), clock(clock) {}

    void purchaseChanged() override {}
    void showMessage(const QString &text) override { messages << text; }
    // The test starts without orders, so a session that came here would stop without paying and
    // fail it.
    QCoro::Task<bool> settleOpenOrders() override { co_return false; }
    // The watch lives inside this coroutine, so it ends with the payment page, and pay returns
    // only once the watch has reported completion or the time is up.
    QCoro::Task<std::optional<bool>> pay(PaymentHandOff handOff) override {
        PanelApi *panel = &api;
        PaymentWatch watch(
            {handOff.tradeNo, handOff.checkout.paymentUrl, handOff.checkout.state, handOff.checkout.amountText, {}, {}},
            [panel](QString tradeNo) { return panel->checkOrder(std::move(tradeNo)); }, clock, *this);
        watch.open();
        // Measured in real time, because the fake clock moves only as fast as the loop below moves
        // it. Running out returns false, which is an unpaid order.
        const QDeadlineTimer limit(std::chrono::seconds(20));
        while (!completed && !limit.hasExpired()) {
            if (!watch.checking()) clock.advance(std::chrono::seconds(3));
            // Hands control back to the event loop; without it the answer to a check could never
            // arrive, and checking() would stay true.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        events.push_back("paid after " + std::to_string(polls) + " checks");
        co_return completed;
    }
    QCoro::Task<> fetchSubscription() override {
        events.push_back("subscription");
        co_return;
    }
    void closePurchase(bool orderCreated) override { events.push_back(orderCreated ? "close created" : "close"); }

    // Counts notices of change, not requests, so the "checks" in the event text holds as long as
    // the watch gives one notice for each check.
    void paymentChanged() override { ++polls; }
    void paymentCompleted() override { completed = true; }

    PanelApi &api;
    pelko::testing::FakeClock &clock;
    bool completed = false;
    int polls = 0;
    std::vector<std::string> events;
    QStringList messages;
};

TEST_F(OpsTest, APlanIsBoughtPaidAndDeliveredWithOneOrder) {
    // Each check moves the order one step on, so three steps need three checks, and "paid" in the
    // middle must not end the wait.
    gw.configure({{"paymentSteps", Json::array({"pending", "paid", "delivered"})}});
    Panel p(gw, dir);
    pelko::testing::FakeClock clock;
    WatchingScreen screen(p.api, clock);
    PurchaseSession session(p.api, clock, screen, kPlan, u"year_price"_s);
    QCoro::waitFor(session.start());
    // The presses go from period to review, from review to payment, and then place the order and
    // run the whole payment. start() comes first because the third press needs the methods.
    for (int step = 0; step < 3; ++step) QCoro::waitFor(session.primary());

    // Pending, then paid (still delivering: the page stays), then delivered.
    EXPECT_EQ(screen.events, (std::vector<std::string>{"paid after 3 checks", "subscription", "close created"}));
    EXPECT_EQ(screen.messages, QStringList{u"Order created"_s});
    EXPECT_EQ(requestsTo("/order/create").size(), 1u);
    EXPECT_EQ(requestsTo("/order/checkout").size(), 1u);
    // Asks the panel itself, not the session: one order in the account, delivered with status 3,
    // for the period that was chosen.
    const auto orders = QCoro::waitFor(p.api.getOrders());
    ASSERT_EQ(orders.value()["data"].size(), 1u);
    EXPECT_EQ(orders.value()["data"][0]["status"], 3);
    EXPECT_EQ(orders.value()["data"][0]["period"], "year_price");
}

}  // namespace
