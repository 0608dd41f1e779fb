// The store page, the purchase page and the payment page against the
// stand-in gateway, with the program's subscription side faked and the web
// view runtime switched off (its failure panel and the QR tab stand in): a
// purchase from the plan card to the paid order, and pictures (light, dark,
// Persian right to left) compared with reference/.

#include "antiblock/ops_fixture.h"
#include "common/common_print.h"
#include "common/panel/panel_api.h"
#include "common/store_purchase/store_subscription.h"
#include "dashboard/program_look.h"
#include "l10n/app_localizations.h"
#include "platform/web_view/web_view_runtime.h"
#include "page_rig.h"
#include "render_settle.h"
#include "render_support.h"
#include "support/fake_clock.h"
#include "views/store/store_orders_model.h"
#include "views/store/store_services.h"
#include "widgets/theme.h"
#include "support/accessible_tree.h"
#include "support/qt_tree_path.h"
#include "support/quick_heard.h"
#include "support/quick_ring.h"
#include "support/quick_look.h"
#include "widgets/control_state_accessible.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using pelko::testing::render::settleUntil;

namespace {

// The payment page shows its fallbacks, as on a machine without the web view
// runtime: set before main() makes the application object.
[[maybe_unused]] const bool withoutWebViewRuntime = qputenv(WebViewRuntime::missingRuntimeSwitch, "1");

// The program's side of the subscription download, recording what it was asked.
class FakeSubscription final : public StoreSubscriptionRoles {
public:
    [[nodiscard]] std::optional<QString> subscribeUrl() const override { return u"https://sub.example.test/s"_s; }
    [[nodiscard]] bool isAttached() const override { return true; }
    QCoro::Task<Result<HttpResponse>> download(QString url) override {
        events.push_back("download " + url.toStdString());
        HttpResponse response;
        response.body = "proxies: []\n";
        co_return Result<HttpResponse>::success(response);
    }
    QCoro::Task<Result<Profile>> saveFile(Profile profile, QByteArray) override {
        co_return Result<Profile>::success(profile);
    }
    QCoro::Task<> putAndApply(Profile profile) override {
        events.push_back("apply " + profile.url.toStdString());
        co_return;
    }
    std::vector<std::string> events;
};

class StorePageTest : public OpsTest, public pelko::testing::PageRig {
protected:
    StorePageTest()
        : PageRig(
              {pelko::testing::qTreePath(PELKO_STORE_REFERENCE), pelko::testing::qTreePath(PELKO_STORE_ARTIFACTS)}) {}
    void SetUp() override {
        OpsTest::SetUp();
        client = std::make_unique<OpsClient>(gw, dir);
        ASSERT_TRUE(QCoro::waitFor(client->client.init()).ok());
        client->table({QString::fromLatin1(kOk)});
        api = std::make_unique<PanelApi>(GatewayParts{client->transport, client->pool, client->client, client->prefs});
        const auto r = QCoro::waitFor(api->login(u"ann@example.test"_s, u"correct horse"_s));
        ASSERT_TRUE(r.ok() && r.value()["success"] == true);
        client->table({QString::fromLatin1(kOk)});
        auto roles = std::make_unique<FakeSubscription>();
        subscription = roles.get();
        services = std::make_unique<StoreServices>(*api, clock, std::move(roles));
    }
    void TearDown() override {
        view.reset();
        services.reset();
        api.reset();
        client.reset();
        OpsTest::TearDown();
    }

    void show() {
        ASSERT_TRUE(showScene(
            {pelko::testing::qTreePath(PELKO_STORE_SCENE), {{u"services"_s, QVariant::fromValue(services.get())}}}));
        ASSERT_TRUE(settleUntil([this] { return item("planCard_2") != nullptr; }));
        pelko::testing::render::advance(400);
    }
    QString textOf(const char *name) const {
        QQuickItem *target = item(name);
        return target ? target->property("text").toString() : u"<none>"_s;
    }
    void picture(const QString &name) {
        pelko::testing::render::advance(400);
        PageRig::picture(name);
    }
    bool paymentChecking() const {
        QQuickItem *page = item("paymentView");
        auto *model = page ? page->property("model").value<QObject *>() : nullptr;
        return model && model->property("checking").toBool();
    }
    // From the Family plan's month button to the payment step with its methods.
    void toPaymentStep() {
        click("plan-2-month_price");
        ASSERT_TRUE(settleUntil([this] { return item("checkout-step-0") != nullptr; }));
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("checkout-step-1") != nullptr; }));
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("methodRow_1") != nullptr; }));
    }

    pelko::testing::FakeClock clock;
    std::unique_ptr<OpsClient> client;
    std::unique_ptr<PanelApi> api;
    FakeSubscription *subscription = nullptr;
    std::unique_ptr<StoreServices> services;
};

TEST_F(StorePageTest, APlanBoughtThroughThePaymentPageEndsAsOneCompletedOrderAndAProfile) {
    gw.configure({{"paymentSteps", {"pending", "paid", "delivered"}}});
    show();
    toPaymentStep();
    auto lines = std::make_shared<QStringList>();
    CommonPrint::instance().attach(
        LogListTarget{[](const Log &) {}, [lines](const Log &l) { lines->append(l.payload); }});
    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return item("paymentView") != nullptr; }));

    // No runtime: the failure panel, with the QR tab holding the payment address.
    ASSERT_TRUE(settleUntil([this] { return item("webFailed") != nullptr; }));
    CommonPrint::instance().detach();
    EXPECT_TRUE(lines->contains(u"[APP] [Pay] WebView2 runtime: not installed"_s)) << lines->join(u'\n').toStdString();
    EXPECT_EQ(item("openInBrowser"), nullptr);
    EXPECT_NE(item("openInBrowserFailed"), nullptr);
    ASSERT_TRUE(settleUntil([this] { return requestsTo("/order/check").size() == 1 && !paymentChecking(); }));
    item("paymentView")->setProperty("tab", 1);
    ASSERT_TRUE(settleUntil([this] { return item("paymentQr") != nullptr; }));
    EXPECT_EQ(textOf("paymentQr"), u"https://pay.standin.test/order/T1"_s);
    EXPECT_EQ(textOf("orderNumber"), u"Order #T1"_s);
    EXPECT_EQ(textOf("amountText"), u"Amount due: USD 19.90"_s);

    // The poll finds it paid, not yet delivered: the page stays, the tabs go.
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(settleUntil([this] { return requestsTo("/order/check").size() == 2; }));
    ASSERT_TRUE(settleUntil([this] { return item("paymentStatus") != nullptr; }));
    EXPECT_EQ(textOf("paymentStatus"), u"Payment received. Activating your plan; do not pay again."_s);
    EXPECT_EQ(textOf("paymentCheck"), u"Refresh"_s);
    // Delivered on the next tick: the page closes, the purchase too, and the
    // store shows the completed order; the subscription was added.
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(settleUntil([this] { return item("orderCard_0") != nullptr && item("purchaseView") == nullptr; }));
    EXPECT_EQ(item("paymentView"), nullptr);
    EXPECT_EQ(services->orders()->rows().value(0).toMap().value(u"status"_s).toInt(), 3);
    EXPECT_EQ(subscription->events,
              (std::vector<std::string>{"download https://sub.example.test/s", "apply https://sub.example.test/s"}));
    EXPECT_EQ(requestsTo("/order/create").size(), 1u);
    EXPECT_EQ(requestsTo("/order/checkout").size(), 1u);
}

TEST_F(StorePageTest, BackFromThePaymentPageLeavesTheOpenOrderToPayFromTheOrderTab) {
    show();
    toPaymentStep();
    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return item("paymentBack") != nullptr; }));
    click("paymentBack");
    ASSERT_TRUE(settleUntil([this] { return item("orderPay") != nullptr; }));
    EXPECT_TRUE(subscription->events.empty());

    // Paying it again from its card: the method dialog, then the payment page for the same order.
    click("orderPay");
    ASSERT_TRUE(settleUntil([this] { return item("methodChoice_1") != nullptr; }));
    EXPECT_EQ(item("methodChoice_1")->property("title").toString(), u"Card"_s);
    QMetaObject::invokeMethod(item("methodChoice_1"), "tap");
    ASSERT_TRUE(settleUntil([this] { return item("paymentView") != nullptr; }));
    EXPECT_EQ(textOf("orderNumber"), u"Order #T1"_s);
    EXPECT_EQ(requestsTo("/order/create").size(), 1u);
    const auto checkouts = requestsTo("/order/checkout");
    ASSERT_EQ(checkouts.size(), 2u);
    EXPECT_EQ(bodyOf(checkouts[1]).value("method", 0), 2);
}

// From the keyboard on the order tab: Escape from the payment page that
// "Pay now" opened gives the keyboard back to "Pay now" (its card's buttons
// greyed out while the payment was prepared), and cancelling the order
// leaves it on a control of the tab, not on nothing.
TEST_F(StorePageTest, TheKeyboardComesBackToTheOrderTabAfterPayingOrCancelling) {
    show();
    view->requestActivate();
    toPaymentStep();
    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return item("paymentBack") != nullptr; }));
    click("paymentBack");
    ASSERT_TRUE(settleUntil([this] { return item("orderPay") != nullptr && item("orderPay")->isEnabled(); }));

    item("orderPay")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([this] { return item("methodChoice_1") != nullptr; }));
    QMetaObject::invokeMethod(item("methodChoice_1"), "tap");
    ASSERT_TRUE(settleUntil([this] { return item("paymentView") != nullptr; }));
    ASSERT_TRUE(settleUntil([this] { return !paymentChecking(); }));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([this] {
        // The page stack lets its popped page go with deleteLater, which a
        // running event loop does and this wait must do by hand: the page's
        // end is what ends the payment and enables the card's buttons again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QQuickItem *pay = item("orderPay");
        return item("paymentView") == nullptr && pay && pay->hasActiveFocus();
    })) << (view->activeFocusItem() ? view->activeFocusItem()->objectName().toStdString() : "nothing");

    item("orderCancel")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(settleUntil([this] { return item("confirmFilledButton") != nullptr; }));
    QMetaObject::invokeMethod(item("confirmFilledButton"), "clicked");
    ASSERT_TRUE(
        settleUntil([this] { return requestsTo("/order/cancel").size() == 1 && item("orderCancel") == nullptr; }));
    ASSERT_TRUE(settleUntil([this] {
        QQuickItem *now = view->activeFocusItem();
        return now && now->activeFocusOnTab() && now->isVisible();
    })) << (view->activeFocusItem() ? view->activeFocusItem()->objectName().toStdString() : "nothing");
    // The cancelled order was the only one: the tab strip before the list
    // has the keyboard, and shows it over its filled thumb.
    QQuickItem *now = view->activeFocusItem();
    EXPECT_EQ(now->objectName(), u"storeTabs"_s);
    const pelko::testing::quick::RingLook ring = pelko::testing::quick::ringLook(*view, *now);
    EXPECT_TRUE(ring.seen()) << ring.describe().toStdString();
}

// The orders tab, empty and with an open order, and the page a second
// purchase detours to, in English and Persian: each text shown is heard
// (the order cards' state, period, total and time, "No orders" and the
// detour's explanation were drawn only).
TEST_F(StorePageTest, EveryTextOfTheOrdersIsHeard) {
    pelko::testing::a11y::activate();
    for (const QString &setting : {u"en"_s, u"fa"_s}) {
        SCOPED_TRACE(setting.toStdString());
        LookSettings settings;
        ProgramLook look(settings.c());
        look.language(setting);
        const auto expectHeard = [this](const char *what) {
            const QStringList unheard = pelko::testing::quick::unheardTexts(*view->contentItem());
            EXPECT_TRUE(unheard.isEmpty()) << what << "\n" << unheard.join(u'\n').toStdString();
        };
        show();
        item("storeView")->setProperty("tab", 1);
        // None yet the first time; the orders cancelled before after that.
        ASSERT_TRUE(settleUntil([this] { return item("ordersEmpty") || item("orderCard_0"); }));
        expectHeard("no orders or cancelled ones");
        item("storeView")->setProperty("tab", 0);
        toPaymentStep();
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("paymentBack") != nullptr; }));
        click("paymentBack");
        ASSERT_TRUE(settleUntil([this] { return item("orderPay") != nullptr; }));
        pelko::testing::render::advance(400);
        expectHeard("an open order");
        item("storeView")->setProperty("tab", 0);
        toPaymentStep();
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("existingOrderView") && item("orderPay"); }));
        pelko::testing::render::advance(400);
        expectHeard("the open order's detour");
        for (const QVariant &row : services->orders()->rows()) {
            const QVariantMap order = row.toMap();
            if (order.value(u"status"_s).toInt() != 0) continue;
            ASSERT_TRUE(QCoro::waitFor(api->cancelOrder(order.value(u"tradeNo"_s).toString())).ok());
        }
    }
}

// Each step of a purchase, the orders tab with an open order, and the
// dialogs the order card opens (the payment method, the cancel question), in
// English and Persian, light and dark: every text shown is heard, what the
// tree reports as showing is drawn where it says, and each control's ring
// stands out once Tab reaches it.
TEST_F(StorePageTest, EveryStepAndDialogIsHeardShownTrulyAndRingedInEachLook) {
    namespace quick = pelko::testing::quick;
    pelko::testing::a11y::activate();
    ControlStateAccessible::install();
    const auto expectLook = [this](QQuickItem &part, const char *what) {
        SCOPED_TRACE(what);
        // A page pushed over another has it hidden once its entrance ends.
        ASSERT_TRUE(settleUntil([this] {
            const QList<QQuickItem *> stacks = view->contentItem()->findChildren<QQuickItem *>();
            return std::none_of(stacks.begin(), stacks.end(), [](const QQuickItem *item) {
                return item->inherits("QQuickStackView") && item->property("busy").toBool();
            });
        }));
        const QStringList faults = quick::lookFaults(*view, part, [] { pelko::testing::render::advance(300); });
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    };
    const auto lookAtDialog = [&](const char *opener, const char *what) {
        ASSERT_TRUE(settleUntil([&] { return item(opener) && item(opener)->isEnabled(); })) << what;
        item(opener)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Return);
        EXPECT_TRUE(lookAtOnlyDialog("storeDialogs", [&](QQuickItem &d) { expectLook(d, what); })) << what;
    };
    for (const pelko::testing::PageLook &k : pelko::testing::kPageLooks) {
        SCOPED_TRACE(k.language.toStdString() + (k.dark ? " dark" : " light"));
        LookSettings settings;
        ProgramLook look(settings.c());
        look.language(k.language);
        look.brightness(k.dark);
        show();
        expectLook(*view->contentItem(), "plans");
        click("plan-2-month_price");
        ASSERT_TRUE(settleUntil([this] { return item("checkout-step-0") != nullptr; }));
        pelko::testing::render::advance(400);
        expectLook(*view->contentItem(), "first step");
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("checkout-step-1") != nullptr; }));
        pelko::testing::render::advance(400);
        expectLook(*view->contentItem(), "second step");
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("methodRow_1") != nullptr; }));
        pelko::testing::render::advance(400);
        expectLook(*view->contentItem(), "payment methods");
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("paymentBack") != nullptr; }));
        click("paymentBack");
        ASSERT_TRUE(settleUntil([this] { return item("orderPay") != nullptr && item("orderPay")->isEnabled(); }));
        pelko::testing::render::advance(400);
        expectLook(*view->contentItem(), "orders with an open one");
        lookAtDialog("orderPay", "payment method dialog");
        lookAtDialog("orderCancel", "cancel question");
        for (const QVariant &row : services->orders()->rows()) {
            const QVariantMap order = row.toMap();
            if (order.value(u"status"_s).toInt() != 0) continue;
            ASSERT_TRUE(QCoro::waitFor(api->cancelOrder(order.value(u"tradeNo"_s).toString())).ok());
        }
        view.reset();
    }
}

// From the keyboard: the rows of a choice are made anew at every choice,
// and the chosen one keeps the keyboard with its ring; the folded
// description opens on Space; Escape on the last step hands the keyboard
// to the step it goes back to, not to the step that hid.
TEST_F(StorePageTest, TheKeyboardStaysOnTheChosenRowAndFollowsAStepBack) {
    show();
    view->requestActivate();
    const auto radioOf = [this](const char *row) -> QQuickItem * {
        QQuickItem *found = item(row);
        if (!found) return nullptr;
        for (QQuickItem *child : found->childItems())
            if (child->activeFocusOnTab()) return child;
        return nullptr;
    };
    const auto chooseFromKeyboard = [&](const char *row) {
        SCOPED_TRACE(row);
        QQuickItem *radio = radioOf(row);
        ASSERT_NE(radio, nullptr);
        radio->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Space);
        ASSERT_TRUE(settleUntil([&] {
            QQuickItem *now = radioOf(row);
            return now && now->hasActiveFocus() && now->property("checked").toBool();
        }));
        EXPECT_TRUE(view->activeFocusItem()->property("visualFocus").toBool());
    };

    click("plan-2-month_price");
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-0") != nullptr; }));
    chooseFromKeyboard("periodRow_year_price");
    QQuickItem *description = item("sectionToggle");
    ASSERT_NE(description, nullptr);
    description->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_TRUE(description->parentItem()->property("open").toBool());

    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-1") != nullptr; }));
    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return item("methodRow_1") != nullptr; }));
    chooseFromKeyboard("methodRow_1");
    chooseFromKeyboard("methodRow_0");

    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-1") != nullptr; }));
    QQuickItem *now = view->activeFocusItem();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->isVisible()) << now->objectName().toStdString();
    EXPECT_TRUE(now->property("visualFocus").toBool()) << now->objectName().toStdString();
}

// A radio button as a screen reader hears it.
struct Heard {
    QString name;
    bool checked = false;
    bool operator==(const Heard &) const = default;
    friend void PrintTo(const Heard &h, std::ostream *out) {
        *out << h.name.toStdString() << (h.checked ? " (checked)" : "");
    }
};

// Each choice of the purchase is heard once, as a screen reader hears it: one
// radio button with the choice's name and whether it is chosen, whose press
// chooses it; the order then goes out with the period and method so chosen.
TEST_F(StorePageTest, EachChoiceIsHeardOnceAsARadioAndChosenByItsPress) {
    QAccessible::setActive(true);
    show();
    // The radio buttons of what is shown, in the tree's order.
    const auto radios = [this] {
        std::vector<std::pair<Heard, QAccessibleInterface *>> found;
        const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface *child = node->child(i);
                if (!child) continue;
                auto *shown = qobject_cast<QQuickItem *>(child->object());
                if (shown && !shown->isVisible()) continue;
                if (child->role() == QAccessible::RadioButton)
                    found.push_back({{child->text(QAccessible::Name), bool(child->state().checked)}, child});
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(view.get()));
        return found;
    };
    const auto heard = [&] {
        std::vector<Heard> out;
        for (const auto &[h, node] : radios()) out.push_back(h);
        return out;
    };
    const auto press = [&](const QString &name) {
        for (const auto &[h, node] : radios())
            if (h.name == name) {
                QAccessibleActionInterface *actions = node->actionInterface();
                ASSERT_NE(actions, nullptr) << name.toStdString();
                actions->doAction(QAccessibleActionInterface::pressAction());
                return;
            }
        ADD_FAILURE() << "no radio button " << name.toStdString();
    };
    const auto print = [&] { return ::testing::PrintToString(heard()); };

    click("plan-2-month_price");
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-0") != nullptr; }));
    EXPECT_EQ(heard(), (std::vector<Heard>{{u"Monthly"_s, true}, {u"Quarterly"_s, false}, {u"Yearly"_s, false}}));
    press(u"Yearly"_s);
    EXPECT_TRUE(settleUntil([&] {
        return heard() == std::vector<Heard>{{u"Monthly"_s, false}, {u"Quarterly"_s, false}, {u"Yearly"_s, true}};
    })) << print();

    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-1") != nullptr; }));
    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return item("methodRow_1") != nullptr; }));
    EXPECT_EQ(heard(), (std::vector<Heard>{{u"Alipay"_s, true}, {u"Card"_s, false}}));
    press(u"Card"_s);
    EXPECT_TRUE(settleUntil([&] {
        return heard() == std::vector<Heard>{{u"Alipay"_s, false}, {u"Card"_s, true}};
    })) << print();

    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return requestsTo("/order/checkout").size() == 1; }));
    EXPECT_EQ(bodyOf(requestsTo("/order/create")[0]).value("period", ""), "year_price");
    EXPECT_EQ(bodyOf(requestsTo("/order/checkout")[0]).value("method", 0), 2);
}

// The system's back (what the home page's back key and mouse button ask the
// page stack) and the app bar's arrow on the purchase page: before an order
// a step back, on the first step the page closes.
TEST_F(StorePageTest, BackKeysOnThePurchasePageStepBackBeforeAnOrderAndCloseOnTheFirstStep) {
    show();
    QQuickItem *stack = item("pageStack");
    ASSERT_NE(stack, nullptr);
    const auto systemBack = [stack] { QMetaObject::invokeMethod(stack, "back"); };
    const auto arrowBack = [this] {
        QQuickItem *page = item("purchaseView");
        QList<QQuickItem *> arrows;
        if (page) arrows = page->findChildren<QQuickItem *>(u"backButton"_s);
        ASSERT_FALSE(arrows.isEmpty());
        QMetaObject::invokeMethod(arrows.first(), "clicked");
    };
    click("plan-2-month_price");
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-0") != nullptr; }));
    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-1") != nullptr; }));
    click("checkout-primary");
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-2") != nullptr; }));

    systemBack();
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-1") != nullptr; }));
    arrowBack();
    ASSERT_TRUE(settleUntil([this] { return item("checkout-step-0") != nullptr; }));
    EXPECT_NE(item("purchaseView"), nullptr);
    systemBack();
    ASSERT_TRUE(settleUntil([this] { return item("purchaseView") == nullptr; }));
    EXPECT_TRUE(requestsTo("/order/create").empty());
}

TEST_F(StorePageTest, OrdersComeTenAPageAndThePagerFollowsTheList) {
    for (int i = 0; i < 11; ++i) {
        const auto created = QCoro::waitFor(api->createOrder(Json{{"plan_id", 1}, {"period", "month_price"}}));
        ASSERT_TRUE(created.ok());
        const std::string tradeNo = created.value()["data"]["trade_no"].get<std::string>();
        ASSERT_TRUE(QCoro::waitFor(api->cancelOrder(QString::fromStdString(tradeNo))).ok());
    }
    show();
    item("storeView")->setProperty("tab", 1);
    ASSERT_TRUE(settleUntil([this] { return item("pagerCaption") != nullptr; }));
    EXPECT_EQ(textOf("pagerCaption"), u"1–10 of 11"_s);
    EXPECT_NE(item("orderCard_9"), nullptr);
    EXPECT_FALSE(item("pagerPrevious")->isEnabled());
    click("pagerNext");
    ASSERT_TRUE(settleUntil([this] { return item("orderCard_10") != nullptr; }));
    EXPECT_EQ(item("orderCard_9"), nullptr);
    EXPECT_EQ(textOf("pagerCaption"), u"11–11 of 11"_s);
    EXPECT_FALSE(item("pagerNext")->isEnabled());
    click("pagerPrevious");
    ASSERT_TRUE(settleUntil([this] { return item("orderCard_0") != nullptr; }));
}

TEST_F(StorePageTest, Pictures) {
    struct Case {
        const char *name;
        bool dark;
        QString language;
    };
    const Case cases[] = {{"light", false, u"en"_s}, {"dark", true, u"en"_s}, {"fa", false, u"fa"_s}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const QString suffix = u"_"_s + QString::fromLatin1(k.name);
        // The look and language as the program sets them up from the settings.
        LookSettings settings;
        ProgramLook look(settings.c());
        look.brightness(k.dark);
        look.language(k.language);
        gw.configure({{"walletBalance", 500}, {"orderCreatedAt", 1765800000}});
        show();
        picture(u"store_plans"_s + suffix);
        click("plan-2-month_price");
        ASSERT_TRUE(settleUntil([this] { return item("checkout-step-0") != nullptr; }));
        picture(u"purchase_period"_s + suffix);
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("useWallet") != nullptr; }));
        QMetaObject::invokeMethod(item("useWallet"), "toggledTo", Q_ARG(bool, true));
        ASSERT_TRUE(settleUntil([this] { return item("walletRefresh") != nullptr; }));
        picture(u"purchase_review"_s + suffix);
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("methodRow_1") != nullptr; }));
        picture(u"purchase_payment"_s + suffix);
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("webFailed") != nullptr; }));
        picture(u"payment_web"_s + suffix);
        // The site cannot be reached: the engine's failed main frame hands the
        // pane the network text (the engine itself cannot draw here).
        QMetaObject::invokeMethod(item("webFailed")->parentItem(), "markFailed",
                                  Q_ARG(QString, AppLocalizations().networkException()));
        picture(u"payment_unreachable"_s + suffix);
        item("paymentView")->setProperty("tab", 1);
        ASSERT_TRUE(settleUntil([this] { return item("paymentQr") != nullptr; }));
        picture(u"payment_qr"_s + suffix);
        click("paymentBack");
        ASSERT_TRUE(settleUntil([this] { return item("orderPay") != nullptr; }));
        picture(u"store_orders"_s + suffix);
        // A second purchase with that order still open detours to it.
        item("storeView")->setProperty("tab", 0);
        toPaymentStep();
        click("checkout-primary");
        ASSERT_TRUE(settleUntil([this] { return item("existingOrderView") && item("orderPay"); }));
        picture(u"existing_order"_s + suffix);
        // The next case starts without an open order.
        for (const QVariant &row : services->orders()->rows()) {
            const QVariantMap order = row.toMap();
            if (order.value(u"status"_s).toInt() != 0) continue;
            ASSERT_TRUE(QCoro::waitFor(api->cancelOrder(order.value(u"tradeNo"_s).toString())).ok());
        }
    }
}

}  // namespace
