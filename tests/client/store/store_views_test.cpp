/*
 * Checks two pure helpers behind the store's views: the text lines shown for a wallet balance, and
 * the arithmetic that cuts a list into pages. Both are table tests that compare the whole result,
 * so an extra line or a shifted bound fails.
 */
#include "common/store_catalog/list_pages.h"
#include "common/store_catalog/wallet_balance_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WalletBalanceLines, BalanceThenWhyItCannotBeTrusted) {
    const QString lastKnown = u"Last known balance; refresh before using wallet funds."_s;
    const QString slowDown = u"Too many refreshes. Try again in about a minute."_s;
    const QString unavailable = u"Wallet unavailable. Refresh to try again."_s;
    // Amounts are in hundredths, so 1250 reads as "EUR 12.50".
    const StoreWallet euros{1250, u"EUR"_s};
    struct Case {
        const char *name;
        std::optional<StoreWallet> wallet;
        bool unavailable;
        bool rateLimited;
        QStringList lines;
    };
    // A failure keeps the last balance and adds two lines, the warning and one reason; being rate
    // limited replaces the general reason. With no balance to show, the reason stands alone, and
    // the dash appears only when nothing has failed.
    const Case cases[] = {
        {"nothing yet", std::nullopt, false, false, {u"—"_s}},
        {"a balance in its own currency", euros, false, false, {u"EUR 12.50"_s}},
        {"last known, rate limited", euros, true, true, {u"EUR 12.50"_s, lastKnown, slowDown}},
        {"last known, failed", euros, true, false, {u"EUR 12.50"_s, lastKnown, unavailable}},
        {"never loaded, failed", std::nullopt, true, false, {unavailable}},
        {"never loaded, rate limited", std::nullopt, true, true, {slowDown}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(walletBalanceLines(k.wallet, k.unavailable, k.rateLimited), k.lines);
    }
}

TEST(ListPage, TenRowsAPageClampedToTheLastPage) {
    struct Case {
        qsizetype rows;
        qsizetype asked;
        ListPage page;
        bool pager;
    };
    // Pages count from zero, and the expected values are page, page count, first row and the row
    // past the last. Asking for page 5 of 11 rows gives the last page, 1, holding row 10 alone; -1
    // gives page 0. An empty list still has one page, and the pager shows from 11 rows on.
    const Case cases[] = {
        {0, 0, {0, 1, 0, 0}, false},   {10, 0, {0, 1, 0, 10}, false}, {11, 0, {0, 2, 0, 10}, true},
        {11, 1, {1, 2, 10, 11}, true}, {11, 5, {1, 2, 10, 11}, true}, {25, 2, {2, 3, 20, 25}, true},
        {3, 2, {0, 1, 0, 3}, false},   {30, -1, {0, 3, 0, 10}, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.rows) + " rows, page " + std::to_string(k.asked));
        const ListPage p = listPage(k.rows, k.asked);
        EXPECT_EQ(p, k.page);
        EXPECT_EQ(p.showsPager(), k.pager);
    }
    const ListPage middle = listPage(25, 1);
    EXPECT_TRUE(middle.hasPrevious());
    EXPECT_TRUE(middle.hasNext());
    EXPECT_FALSE(listPage(25, 2).hasNext());
    EXPECT_FALSE(listPage(25, 0).hasPrevious());
}

}  // namespace
