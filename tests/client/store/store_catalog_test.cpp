/*
 * Checks the store catalog's plain helpers: the ones that turn the server's JSON for plans,
 * prices, traffic, times, orders and payment methods into labels, states and results. Most tests
 * walk a table of rows, each naming an input and the exact result wanted, and SCOPED_TRACE puts
 * the row into a failure's message. Helpers that read a single field take a pointer to it, so a
 * missing field (null pointer) and a JSON null are separate inputs. The tests share no state and
 * can run in any order, but the time test needs the process to run in the Tehran zone.
 */
#include "common/store_catalog/store_format.h"
#include "common/store_catalog/store_orders.h"
#include "common/store_catalog/store_periods.h"
#include "common/store_catalog/store_plans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Json::parse throws on malformed text, so a typo in a table shows up as an exception and not as a
// wrong result.
Json parsed(const char *text) { return Json::parse(text); }

// A period counts as offered when its price is not null, so month_price at 0 is still listed. The
// result runs from month to three years with the one-time price last, however the plan orders its
// keys. An array in place of a plan gives an empty list.
TEST(StorePeriods, OnlyPricedPeriodsInTheFixedOrder) {
    struct Case {
        const char *plan;
        QStringList periods;
    };
    const Case cases[] = {
        {R"({"onetime_price":900,"year_price":1200,"month_price":null})", {u"year_price"_s, u"onetime_price"_s}},
        {R"({"three_year_price":1,"two_year_price":1,"half_year_price":1,"quarter_price":1,"month_price":0,
             "onetime_price":1,"year_price":1})",
         {u"month_price"_s, u"quarter_price"_s, u"half_year_price"_s, u"year_price"_s, u"two_year_price"_s,
          u"three_year_price"_s, u"onetime_price"_s}},
        {R"({"id":1,"name":"none"})", {}},
        {R"([1,2])", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.plan);
        EXPECT_EQ(availablePeriods(parsed(k.plan)), k.periods);
    }
}

TEST(StorePeriods, LabelsForTheSevenKeysOthersAsTheirText) {
    const Json month = "month_price";
    const Json other = "weekly";
    const Json number = 7;
    // A default-constructed Json holds null: a field that is present but empty, unlike the null
    // pointer in the last check.
    const Json null;
    EXPECT_EQ(periodLabel(&month), u"Monthly"_s);
    EXPECT_EQ(periodLabel(u"half_year_price"_s), u"Half-year"_s);
    EXPECT_EQ(periodLabel(u"two_year_price"_s), u"2 years"_s);
    EXPECT_EQ(periodLabel(u"onetime_price"_s), u"One-time"_s);
    EXPECT_EQ(periodLabel(&other), u"weekly"_s);
    EXPECT_EQ(periodLabel(&number), u"7"_s);
    EXPECT_EQ(periodLabel(&null), QString());
    // The cast gives the null pointer the Json type, so the call picks the same overload as the
    // line above.
    EXPECT_EQ(periodLabel(static_cast<const Json *>(nullptr)), QString());
}

// A refusal becomes a state error with the server's message, a number turned to text, or a stock
// sentence if there is none. Data that is not a list of objects is a format error, and one bad
// element rejects the whole list. A reply without a success key is not a refusal.
TEST(ReadStorePlans, FailuresByKindAndPlansInServerOrder) {
    struct Case {
        const char *name;
        const char *result;
        // No value here means the row expects plans.
        std::optional<StoreError> error;
    };
    const Case cases[] = {
        {"refused with its message", R"({"success":false,"code":4100,"message":"closed"})",
         StoreError{StoreError::Kind::state, u"closed"_s}},
        {"refused without a message", R"({"success":false})",
         StoreError{StoreError::Kind::state, u"Unable to load plans"_s}},
        {"refused with a number", R"({"success":false,"message":5})", StoreError{StoreError::Kind::state, u"5"_s}},
        {"data null", R"({"data":null})", StoreError{StoreError::Kind::format, u"Invalid plan response"_s}},
        {"data an object", R"({"data":{"id":1}})", StoreError{StoreError::Kind::format, u"Invalid plan response"_s}},
        {"one element no object", R"({"data":[{"id":1},2]})",
         StoreError{StoreError::Kind::format, u"Invalid plan response"_s}},
        {"empty list", R"({"data":[]})", std::nullopt},
        {"two plans", R"({"data":[{"id":9,"name":"b"},{"id":3,"name":"a"}]})", std::nullopt},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const Json result = parsed(k.result);
        const auto plans = readStorePlans(result);
        if (k.error) {
            // ASSERT leaves the test on a mismatch, so error() is read only from a failed result
            // and value() below only from a good one.
            ASSERT_FALSE(plans.ok());
            EXPECT_EQ(plans.error(), *k.error);
        } else {
            ASSERT_TRUE(plans.ok()) << plans.error().message.toStdString();
            // Comparing with the raw data shows that ids 9 and 3 stay in that order and that no
            // field is lost.
            EXPECT_EQ(Json(plans.value()), result["data"]);
        }
    }
}

// Amounts are in cents, as numbers or numeric text: 1999 gives 19.99 and "1e3" gives 10.00.
// Fractions round to the nearest cent, so 12.5 gives 0.13 and 12.49 gives 0.12. The sign is judged
// by value: "-0" is a zero price, while "-0.5" gives the dash.
TEST(FormatStorePrice, CentsAsCurrencyAndTwoDecimalsElseDash) {
    struct Case {
        const char *name;
        std::optional<Json> value;
        QString currency;
        QString text;
    };
    const QString dash = u"—"_s;
    const Case cases[] = {
        {"integer", Json(1999), u"USD"_s, u"USD 19.99"_s},
        {"text", Json("1999"), u"USD"_s, u"USD 19.99"_s},
        {"whole real", Json(1999.0), u"USD"_s, u"USD 19.99"_s},
        {"zero", Json(0), u"USD"_s, u"USD 0.00"_s},
        {"five cents", Json(5), u"USD"_s, u"USD 0.05"_s},
        {"other currency", Json(250), u"EUR"_s, u"EUR 2.50"_s},
        {"half a cent rounds up", Json("12.5"), u"USD"_s, u"USD 0.13"_s},
        {"under half a cent", Json(12.49), u"USD"_s, u"USD 0.12"_s},
        {"exponent", Json("1e3"), u"USD"_s, u"USD 10.00"_s},
        // A double would print ...992: the integer path keeps every cent.
        {"beyond a double's integers", Json(9007199254740993), u"USD"_s, u"USD 90071992547409.93"_s},
        {"text with blanks", Json(" 250 "), u"USD"_s, u"USD 2.50"_s},
        {"negative zero", Json("-0"), u"USD"_s, u"USD 0.00"_s},
        {"negative", Json(-1), u"USD"_s, dash},
        {"negative fraction", Json("-0.5"), u"USD"_s, dash},
        {"not a number", Json("abc"), u"USD"_s, dash},
        {"NaN", Json(std::nan("")), u"USD"_s, dash},
        {"NaN as text", Json("NaN"), u"USD"_s, dash},
        {"infinity as text", Json("inf"), u"USD"_s, dash},
        {"null", Json(), u"USD"_s, dash},
        {"flag", Json(true), u"USD"_s, dash},
        {"missing", std::nullopt, u"USD"_s, dash},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // An empty optional becomes a null pointer, which stands for a field the server left out.
        EXPECT_EQ(formatStorePrice(k.value ? &*k.value : nullptr, k.currency), k.text);
    }
}

// Trailing zeros go, so "100.00" reads 100 and "2.50" reads 2.5, and 1024 stays in GB. Zero gives
// the dash here, though a zero price is shown as 0.00.
TEST(FormatPlanTraffic, WholeGigabytesWithoutDecimalsElseDash) {
    struct Case {
        std::optional<Json> value;
        QString text;
    };
    const QString dash = u"—"_s;
    const Case cases[] = {
        {Json(100), u"100 GB"_s},      {Json(100.0), u"100 GB"_s},
        {Json("100.00"), u"100 GB"_s}, {Json(1024), u"1024 GB"_s},
        {Json(0.5), u"0.5 GB"_s},      {Json("2.50"), u"2.5 GB"_s},
        {Json(0.1), u"0.1 GB"_s},      {Json(0), dash},
        {Json("0.0"), dash},           {Json(-3), dash},
        {Json("lots"), dash},          {Json(), dash},
        {std::nullopt, dash},
    };
    for (const auto &k : cases) {
        // These rows have no name, so the JSON text labels them; it keeps 100, 100.0 and "100.00"
        // apart.
        SCOPED_TRACE(k.value ? k.value->dump() : "missing");
        EXPECT_EQ(formatPlanTraffic(k.value ? &*k.value : nullptr), k.text);
    }
}

// Reals are refused even when whole: 12.0 gives nothing, although the price formatter accepts
// 1999.0. The largest quint64 does not fit qint64 and must give nothing, not wrap to -1.
TEST(ToIntSafe, IntegersAndIntegerTextOnly) {
    struct Case {
        std::optional<Json> value;
        std::optional<qint64> number;
    };
    const Case cases[] = {
        {Json(12), 12},   {Json("12"), 12},   {Json("-3"), -3},   {Json(12.5), {}},
        {Json(12.0), {}}, {Json("12.0"), {}}, {Json("12a"), {}},  {Json(""), {}},
        {Json(true), {}}, {Json(), {}},       {std::nullopt, {}}, {Json(std::numeric_limits<quint64>::max()), {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.value ? k.value->dump() : "missing");
        EXPECT_EQ(toIntSafe(k.value ? &*k.value : nullptr), k.number);
    }
}

// The input is whole seconds since 1970. Zero, negatives, reals and a count too large for a date
// all give empty text.
TEST(FormatStoreTime, LocalMinutesZeroPaddedElseEmpty) {
    // The expected texts hold only in this zone, so the test stops here instead of failing row by
    // row.
    ASSERT_EQ(qgetenv("TZ"), "Asia/Tehran") << "run through ctest, which sets the zone";
    struct Case {
        std::optional<Json> value;
        QString text;
    };
    // 2025-03-07 05:35 UTC is 09:05 in Tehran (UTC+03:30).
    const Case cases[] = {
        {Json(1741325700), u"2025-03-07 09:05"_s},
        {Json("1741325700"), u"2025-03-07 09:05"_s},
        {Json(1), u"1970-01-01 03:30"_s},
        {Json(0), {}},
        {Json(-5), {}},
        {Json("soon"), {}},
        {Json(1741325700.0), {}},
        {Json(), {}},
        {std::nullopt, {}},
        {Json(std::numeric_limits<qint64>::max()), {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.value ? k.value->dump() : "missing");
        EXPECT_EQ(formatStoreTime(k.value ? &*k.value : nullptr), k.text);
    }
}

// Only 0 and 1 count as open, and a status sent as text works like the number. The real 0.0 is
// Unknown and must not pass for a pending payment.
TEST(OrderStates, LabelsTonesAndOpenness) {
    struct Case {
        std::optional<Json> status;
        QString label;
        OrderTone tone;
        bool open;
    };
    const Case cases[] = {
        {Json(0), u"Pending payment"_s, OrderTone::error, true},
        {Json("1"), u"Provisioning"_s, OrderTone::tertiary, true},
        {Json(2), u"Cancelled"_s, OrderTone::muted, false},
        {Json(3), u"Completed"_s, OrderTone::primary, false},
        {Json(4), u"Offset"_s, OrderTone::primary, false},
        {Json(5), u"Unknown"_s, OrderTone::muted, false},
        {Json(-1), u"Unknown"_s, OrderTone::muted, false},
        {Json(0.0), u"Unknown"_s, OrderTone::muted, false},
        {Json(), u"Unknown"_s, OrderTone::muted, false},
        {std::nullopt, u"Unknown"_s, OrderTone::muted, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.status ? k.status->dump() : "missing");
        const Json *status = k.status ? &*k.status : nullptr;
        EXPECT_EQ(orderStateLabel(status), k.label);
        EXPECT_EQ(orderStateTone(status), k.tone);
        Json order = Json::object();
        // A missing status leaves the key out, while the null row stores an explicit null; neither
        // makes the order open.
        if (k.status) order["status"] = *k.status;
        EXPECT_EQ(isOpenOrder(order), k.open);
    }
}

// The id alone decides, as number or text, so the server's name "Balance" is overridden. Other
// methods show their own name, or nothing without one.
TEST(PaymentMethods, TheWalletByIdWhateverItsName) {
    EXPECT_EQ(paymentMethodLabel(parsed(R"({"id":2099000000,"name":"Balance"})")), u"Pay from wallet"_s);
    EXPECT_EQ(paymentMethodLabel(parsed(R"({"id":"2099000000"})")), u"Pay from wallet"_s);
    EXPECT_EQ(paymentMethodLabel(parsed(R"({"id":7,"name":"Card"})")), u"Card"_s);
    EXPECT_EQ(paymentMethodLabel(parsed(R"({"id":7})")), QString());
}

}  // namespace
