/*
 * Covers StoreWallet from both ends: decoding it from a server reply, and working out how much of
 * a price it can pay. Decoding either yields a wallet or a format error whose message tells a
 * refused reply from a malformed one. The deduction tests build wallets directly, so they don't
 * depend on decoding.
 */
#include "common/store_catalog/store_wallet.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(StoreWallet, DecodesOnlyANonNegativeIntegerBalanceAndACurrencyCode) {
    const QString unavailable = u"Wallet unavailable"_s;
    const QString invalid = u"Invalid wallet response"_s;
    struct Case {
        const char *result;
        std::optional<StoreWallet> wallet;
        QString error;
    };
    // The reply's status is judged before its data: code 429 beside a valid balance is still
    // "unavailable", and the server's own message is not passed on. A missing code counts as
    // success, like 0. The balance must be a JSON integer, so 1.0 and "1" both fail. The "USD\n"
    // row guards against a pattern ending in $, which in Perl-style regexes also matches before a
    // final newline.
    const Case cases[] = {
        {R"({"data":{"balance_cents":500,"currency":"USD"}})", StoreWallet{500, u"USD"_s}, {}},
        {R"({"code":0,"data":{"balance_cents":0,"currency":"EUR"}})", StoreWallet{0, u"EUR"_s}, {}},
        {R"({"success":false,"message":"no"})", std::nullopt, unavailable},
        {R"({"success":false,"code":429,"message":"slow down"})", std::nullopt, unavailable},
        {R"({"code":429,"data":{"balance_cents":1,"currency":"USD"}})", std::nullopt, unavailable},
        {R"({"data":{"balance_cents":-1,"currency":"USD"}})", std::nullopt, invalid},
        {R"({"data":{"balance_cents":1,"currency":"usd"}})", std::nullopt, invalid},
        {R"({"data":{"balance_cents":1,"currency":"USD\n"}})", std::nullopt, invalid},
        {R"({"data":{"balance_cents":1,"currency":"USDT"}})", std::nullopt, invalid},
        {R"({"data":{"balance_cents":1.0,"currency":"USD"}})", std::nullopt, invalid},
        {R"({"data":{"balance_cents":"1","currency":"USD"}})", std::nullopt, invalid},
        {R"({"data":{"currency":"USD"}})", std::nullopt, invalid},
        {R"({"data":[500,"USD"]})", std::nullopt, invalid},
        {R"({"data":null})", std::nullopt, invalid},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.result);
        const auto wallet = StoreWallet::fromResult(Json::parse(k.result));
        // The expected wallet picks the branch; k.error is read only for failing rows.
        if (k.wallet) {
            ASSERT_TRUE(wallet.ok()) << wallet.error().message.toStdString();
            EXPECT_EQ(wallet.value(), *k.wallet);
        } else {
            ASSERT_FALSE(wallet.ok());
            EXPECT_EQ(wallet.error(), (StoreError{StoreError::Kind::format, k.error}));
        }
    }
}

TEST(StoreWallet, DeductionIsTheSmallerOfBalanceAndPriceFromADollarWallet) {
    struct Case {
        StoreWallet wallet;
        qint64 price;
        bool use;
        qint64 deduction;
    };
    const StoreWallet dollars{500, u"USD"_s};
    // With 500 in the wallet, a price of 1999 takes all 500 and a price of 300 takes 300. A bare
    // minimum would give -100 for the negative price, so the result is held at 0. The euro row has
    // enough for 300 but deducts nothing, as only a dollar balance counts.
    const Case cases[] = {
        {dollars, 1999, true, 500},
        {dollars, 300, true, 300},
        {dollars, 500, true, 500},
        {dollars, 1999, false, 0},
        {dollars, 0, true, 0},
        {dollars, -100, true, 0},
        {StoreWallet{500, u"EUR"_s}, 300, true, 0},
        {StoreWallet{0, u"USD"_s}, 300, true, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.wallet.currency.toStdString() + " " + std::to_string(k.price) + (k.use ? " used" : " unused"));
        EXPECT_EQ(k.wallet.deduction(k.price, k.use), k.deduction);
    }
}

}  // namespace
