#pragma once

// The account's wallet as the `/wallet` shop result gives it: a balance in
// whole cents and the currency it is kept in.

#include "common/json.h"
#include "common/store_catalog/store_error.h"
#include "common/result.h"

#include <QString>

struct StoreWallet {
    qint64 balanceCents = 0;  // never negative
    QString currency;         // three upper-case letters

    // "Wallet unavailable" when the shop says no (success false, or a code
    // other than 0); "Invalid wallet response" when the data is not a
    // non-negative integer balance with a currency code. Both format errors.
    [[nodiscard]] static Result<StoreWallet, StoreError> fromResult(const Json &shopResult);

    // The cents the wallet pays towards `priceCents` when the user chose to use
    // it: at most the balance, and nothing but from a dollar wallet, since
    // every price of the store is in dollars.
    [[nodiscard]] qint64 deduction(qint64 priceCents, bool useWallet) const;

    friend bool operator==(const StoreWallet &, const StoreWallet &) = default;
};
