/*
 * Checks which addresses the payment view may load, which may be handed to the browser, and which
 * count as order pages. The functions are given nothing but the address, so the cases share no
 * state and can stand in any order.
 */
#include "common/store_purchase/payment_web_policy.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PaymentWebPolicy, TheViewLoadsHttpsPagesOnlyAndTheBrowserGetsSafeHttpsOnly) {
    struct Case {
        QString url;
        bool inView;
        bool inBrowser;
    };
    const Case cases[] = {
        {u"https://pay.test/o/1"_s, true, true},
        {u"HTTPS://Pay.Test/o/1"_s, true, true},
        // Plain http would put the payment form in reach of anyone on the path;
        // the tests' stand-ins on this machine are the exception.
        {u"http://pay.test/o/1"_s, false, false},
        {u"http://attacker.test/collect"_s, false, false},
        {u"http://127.0.0.1:8080/pay"_s, true, false},
        {u"http://localhost/pay"_s, true, false},
        {u"http://[::1]:8080/pay"_s, true, false},
        {u"http://127.0.0.1.attacker.test/pay"_s, false, false},
        {u"https://user:pw@pay.test/"_s, true, false},
        {u"https:///o/1"_s, false, false},
        {u"file:///etc/passwd"_s, false, false},
        {u"alipays://platformapi/startapp?x=1"_s, false, false},
        {u"javascript:alert(1)"_s, false, false},
        {u"data:text/html,<b>x</b>"_s, false, false},
        {u"about:blank"_s, false, false},
        {QString(), false, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.url.toStdString());
        const QUrl url(k.url);
        EXPECT_EQ(mayLoadInPaymentView(url), k.inView);
        EXPECT_EQ(mayOpenInBrowser(url), k.inBrowser);
    }
}

// "/orders" shares its beginning with "/order/T1" and still must not match.
TEST(PaymentWebPolicy, OrderPagesByPathOrFragment) {
    EXPECT_TRUE(isOrderPage(u"https://panel.test/order/T1"_s));
    EXPECT_TRUE(isOrderPage(u"https://panel.test/#/order?trade_no=T1"_s));
    EXPECT_FALSE(isOrderPage(u"https://panel.test/orders"_s));
    EXPECT_FALSE(isOrderPage(u"https://pay.test/checkout"_s));
}

}  // namespace
