#include "antiblock/ops_fixture.h"
#include "common/panel/panel_api.h"
#include "common/store_catalog/store_orders.h"
#include "common/store_lists/order_history.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct HistoryPanel {
    // c has to stay declared above api: members are built in declaration order, and api is made
    // from c's parts.
    HistoryPanel(StandInGateway &gw, const pelko::testing::TempDir &dir)
        : c(gw, dir), api(GatewayParts{c.transport, c.pool, c.client, c.prefs}) {
        EXPECT_TRUE(QCoro::waitFor(c.client.init()).ok());
        c.table({QString::fromLatin1(OpsTest::kOk)});
        // An answer that arrives may still be a refusal, so the body's success flag is checked
        // besides ok().
        const auto r = QCoro::waitFor(api.login(u"ann@example.test"_s, u"correct horse"_s));
        EXPECT_TRUE(r.ok() && r.value()["success"] == true);
        c.table({QString::fromLatin1(OpsTest::kOk)});
    }
    // Goes straight to the API, past any list, so a List that already exists shows the new order
    // only after another fetch.
    QString order(qint64 planId, const char *period) {
        const auto r = QCoro::waitFor(api.createOrder(Json{{"plan_id", planId}, {"period", period}}));
        EXPECT_TRUE(r.ok());
        return QString::fromStdString(r.value()["data"]["trade_no"].get<std::string>());
    }
    OpsClient c;
    PanelApi api;
};

// The pages around the list: the method dialog picks by id (none: dismissed).
struct FakeHistoryScreen final : OrderHistoryScreen {
    void ordersChanged() override {}
    void showMessage(const QString &text) override { messages << text; }
    // The ids are recorded before the choice is made, so a dismissed dialog still leaves them in
    // offered. A pick that matches no method ends as a dismissal too.
    QCoro::Task<std::optional<Json>> chooseMethod(std::vector<Json> methods) override {
        offered.clear();
        for (const Json &m : methods) offered.push_back(m["id"].get<qint64>());
        for (const Json &m : methods)
            if (pick && m["id"] == *pick) co_return std::optional<Json>(m);
        co_return std::nullopt;
    }
    QCoro::Task<bool> confirmCancel() override { co_return confirm; }
    QCoro::Task<std::optional<bool>> pay(PaymentHandOff handOff) override {
        events.push_back("pay " + handOff.tradeNo.toStdString());
        co_return paid;
    }
    QCoro::Task<> fetchSubscription() override {
        // What the list showed when the download began.
        events.push_back("subscription, order status " + (*history)->orders().at(0)["status"].dump());
        co_return;
    }
    void noOpenOrderLeft() override { events.push_back("none left"); }

    // Null until List's constructor sets it, and fetchSubscription reads through it.
    OrderHistory *const *history = nullptr;
    std::optional<qint64> pick = 1;
    bool confirm = true;
    std::optional<bool> paid = true;
    std::vector<qint64> offered;
    std::vector<std::string> events;
    QStringList messages;
};

struct List {
    // The screen comes before the history that is given it, and self after the history it points
    // to. The screen keeps a pointer into this object, so a List must stay where it was built.
    List(HistoryPanel &p, bool openOnly) : history(p.api, screen, openOnly), self(&history) {
        screen.history = &self;
        QCoro::waitFor(history.fetch());
    }
    FakeHistoryScreen screen;
    OrderHistory history;
    OrderHistory *self;
};

TEST_F(OpsTest, TheWalletIsOfferedOnlyForAnOrderOfNothing) {
    // Plan 1 costs nothing and plan 2 costs 990, so the wallet is expected last in the first
    // round's dialog and missing from the second's.
    gw.configure({{"plans", Json::parse(R"([{"id":1,"month_price":0},{"id":2,"month_price":990}])")}});
    for (const qint64 plan : {1, 2}) {
        SCOPED_TRACE(plan);
        HistoryPanel p(gw, dir);
        p.order(plan, "month_price");
        List list(p, false);
        ASSERT_FALSE(list.history.orders().empty());
        const Json order = list.history.orders().back();  // the account's earlier orders come first
        list.screen.pick.reset();                         // the dialog is dismissed
        QCoro::waitFor(list.history.payOrder(order));
        const std::vector<qint64> withWallet{1, 2, kWalletPaymentMethodId};
        EXPECT_EQ(list.screen.offered, plan == 1 ? withWallet : std::vector<qint64>({1, 2}));
        // Dismissing the dialog is no failure: nothing is said, no payment page opens, and the
        // list is free for the next action.
        EXPECT_TRUE(list.screen.messages.isEmpty());
        EXPECT_TRUE(list.screen.events.empty());
        EXPECT_FALSE(list.history.busy());
        // Both rounds use the same gateway account, so the order is cancelled before the next
        // round makes its own.
        QCoro::waitFor(p.api.cancelOrder(QString::fromStdString(order["trade_no"])));
    }
}

TEST_F(OpsTest, APaidOrderReloadsTheListBeforeTheSubscriptionIsFetched) {
    gw.configure({{"paymentSteps", Json::array({"delivered"})}});
    HistoryPanel p(gw, dir);
    const QString tradeNo = p.order(2, "year_price");
    List list(p, false);
    // The status in the second event proves the order of steps: had the subscription been fetched
    // before the reload, the list would still show the order as it was before payment.
    QCoro::waitFor(list.history.payOrder(list.history.orders()[0]));
    EXPECT_EQ(list.screen.events,
              (std::vector<std::string>{"pay " + tradeNo.toStdString(), "subscription, order status 3"}));
    EXPECT_EQ(bodyOf(requestsTo("/order/checkout").back())["method"], 1);
    EXPECT_FALSE(list.history.busy());

    // Left unpaid: nothing is reloaded or fetched.
    gw.configure({{"paymentSteps", Json::array()}});
    p.order(1, "month_price");
    QCoro::waitFor(list.history.fetch());
    list.screen.paid = false;
    list.screen.events.clear();
    // Counted after the explicit fetch above, so only a read made by payOrder could raise it.
    const auto reads = requestsTo("/orders").size();
    // The new order follows the paid one, so index 1 is the unpaid order.
    QCoro::waitFor(list.history.payOrder(list.history.orders()[1]));
    EXPECT_EQ(list.screen.events.size(), 1u);
    EXPECT_EQ(requestsTo("/orders").size(), reads);
}

TEST_F(OpsTest, CancellingTheLastOpenOrderLeavesTheOpenList) {
    HistoryPanel p(gw, dir);
    p.order(1, "month_price");
    List list(p, true);
    ASSERT_EQ(list.history.orders().size(), 1u);

    // A declined confirmation must stop before any request goes out, and must still clear busy.
    list.screen.confirm = false;
    QCoro::waitFor(list.history.cancelOrder(list.history.orders()[0]));
    EXPECT_TRUE(requestsTo("/order/cancel").empty());
    EXPECT_FALSE(list.history.busy());

    list.screen.confirm = true;
    QCoro::waitFor(list.history.cancelOrder(list.history.orders()[0]));
    EXPECT_EQ(list.screen.messages, QStringList{u"Order cancelled"_s});
    EXPECT_EQ(list.screen.events, std::vector<std::string>{"none left"});
}

TEST_F(OpsTest, AnOrderListThatIsNoListIsAnError) {
    HistoryPanel p(gw, dir);
    // The code is 0, so the call itself succeeds; only the shape is wrong, with an object in data
    // where a list belongs.
    const Json notAList{{"code", 0}, {"msg", "ok"}, {"data", {{"orders", Json::array()}}}};
    gw.configure({{"answers", {{"/orders", notAList}}}});
    // The answer is scripted before this line because List fetches in its constructor.
    List list(p, false);
    // Nothing follows the colon: the answer's "ok" is not passed off as a reason.
    EXPECT_EQ(list.history.error(), u"Failed to load orders: "_s);
    EXPECT_FALSE(list.history.loading());
    EXPECT_TRUE(list.history.orders().empty());
}

}  // namespace
