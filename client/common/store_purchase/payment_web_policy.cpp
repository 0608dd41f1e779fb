#include "common/store_purchase/payment_web_policy.h"

#include "common/panel/shop_checkout.h"

using namespace Qt::StringLiterals;

bool mayLoadInPaymentView(const QUrl &url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

bool mayOpenInBrowser(const QUrl &url) {
    return url.isValid() && isSafePaymentAddress(url.toString(QUrl::FullyEncoded));
}

bool isOrderPage(const QString &url) { return url.contains(u"/order/"_s) || url.contains(u"#/order"_s); }
