#pragma once

// The lines under the wallet line's title: the balance (or "—" before any
// answer), and why it cannot be trusted when the last load failed.

#include "common/store_catalog/store_wallet.h"

#include <QStringList>

#include <optional>

[[nodiscard]] QStringList walletBalanceLines(const std::optional<StoreWallet> &wallet, bool unavailable,
                                             bool rateLimited);
