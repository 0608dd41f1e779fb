/*
 * Stateless checks of one address each: the browser check needs a valid URL and tests its fully
 * encoded text, the order check plain substrings.
 */
#include "common/store_purchase/payment_web_policy.h"

#include "common/panel/shop_checkout.h"
#include "common/web_page_address.h"

using namespace Qt::StringLiterals;

bool mayLoadInPaymentView(const QUrl &url) { return isWebPageAddress(url); }

bool mayOpenInBrowser(const QUrl &url) {
    return url.isValid() && isSafePaymentAddress(url.toString(QUrl::FullyEncoded));
}

bool isOrderPage(const QString &url) { return url.contains(u"/order/"_s) || url.contains(u"#/order"_s); }
