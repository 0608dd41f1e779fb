#pragma once

// A checkout's answer as the payment page takes it: where to pay (an https
// address with a host and no user-info, or nothing when the order is already
// settled), the order state and the money texts the server gave in whole cents.

#include "common/json.h"
#include "common/panel/shop_result.h"

#include <QString>

#include <optional>

// An https address with a host and no user-info: the only kind shown, loaded
// or handed to the browser as a payment address.
[[nodiscard]] bool isSafePaymentAddress(const QString &address);

struct ShopCheckout {
    QString paymentUrl;  // empty when settled
    std::optional<QString> state;
    std::optional<QString> amountText;
    std::optional<QString> walletAmountText;
    std::optional<QString> walletBalanceText;

    // A failure (the map's own, or `fallback`) when the order is neither
    // settled nor payable at a safe address.
    [[nodiscard]] static Result<ShopCheckout, ShopFailure> fromResult(const Json &map, const QString &fallback);

    friend bool operator==(const ShopCheckout &, const ShopCheckout &) = default;
};
