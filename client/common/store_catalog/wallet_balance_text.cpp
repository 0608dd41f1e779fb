/*
 * Builds the balance lines from the last known wallet and the outcome of the latest load.
 */
#include "common/store_catalog/wallet_balance_text.h"

#include "common/store_catalog/store_format.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

QStringList walletBalanceLines(const std::optional<StoreWallet> &wallet, bool unavailable, bool rateLimited) {
    const AppLocalizations l;
    QStringList lines;
    if (!wallet && !unavailable) lines << u"—"_s;
    // A wallet of 1999 USD cents with unavailable set gives three lines: "USD 19.99", the
    // last-known note and the reason.
    if (wallet) {
        lines << formatStorePrice(Json(wallet->balanceCents), wallet->currency);
        if (unavailable) lines << l.walletLastKnown();
    }
    if (unavailable) lines << (rateLimited ? l.walletRateLimited() : l.walletUnavailable());
    return lines;
}
