// What each diagnostics check makes of what it read: states, details with
// their figures, the fixes offered, and the texts' language.

#include "l10n/app_localizations.h"
#include "views/diagnostics/diagnostics_checks.h"
#include "views/diagnostics/diagnostics_texts.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Compares the results of the pure diag_check functions, and the text lookup, with tables of
// expected values. Inputs are passed in directly, the current time included, so no probe, page or
// event loop is involved. Each table row is traced by its name or input, which tells a failing row
// from its neighbours.
TEST(DiagnosticsChecks, ClockOffsetsAgainstTheLimit) {
    struct Case {
        qint64 offsetMs;
        DiagState state;
        QString detail;
    };
    // The limit itself fails: 90'000 ms in either direction is 90'000 / 60'000 = 1.5 min, shown
    // without its sign. Below it the detail is in seconds with the sign kept and one decimal, so
    // 1'260 ms reads 1.3s. The state follows the milliseconds and not the rounded text: 89'999 ms
    // reads 90.0s and is still ok. An offset of exactly 0 counts as no reading.
    const Case cases[] = {
        {0, DiagState::na, u"No data"_s},
        {90'000, DiagState::fail, u"Clock skew too large; enable auto time sync (1.5 min)"_s},
        {-90'000, DiagState::fail, u"Clock skew too large; enable auto time sync (1.5 min)"_s},
        {89'999, DiagState::ok, u"OK (90.0s)"_s},
        {-3'200, DiagState::ok, u"OK (-3.2s)"_s},
        {1'260, DiagState::ok, u"OK (1.3s)"_s},
        {-600'000, DiagState::fail, u"Clock skew too large; enable auto time sync (10.0 min)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offsetMs);
        EXPECT_EQ(diag_check::clock(c.offsetMs), (DiagResult{c.state, c.detail}));
    }
}

TEST(DiagnosticsChecks, RowsOfTheEndpointPoolAndTheSession) {
    // A fixed moment keeps the ages exact. A pick 6 * 3600 = 21'600 s old is still fresh and one
    // of 21'601 s is stale; with the real clock the two rows could not be told apart reliably.
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    struct Case {
        const char *name;
        // Computed while the table is built, before the loop starts. A want that names no third
        // value stands for DiagResult's default fix, so only rows that offer a repair spell one
        // out.
        DiagResult got;
        DiagResult want;
    };
    const Case cases[] = {
        {"gateway answered, with its last good endpoint",
         diag_check::gateway(true, DiagnosticsEndpoint{u"cdn"_s, u"edge-a.example"_s, u"203.0.113.30"_s}),
         {DiagState::ok, u"Connected  (cdn edge-a.example 203.0.113.30)"_s}},
        {"gateway answered, no record", diag_check::gateway(true, std::nullopt), {DiagState::ok, u"Connected"_s}},
        {"gateway silent",
         diag_check::gateway(false, std::nullopt),
         {DiagState::fail, u"Cannot reach server (network may be restricted)"_s, DiagFix::reconnect}},
        {"no CDN pick", diag_check::cf({}, now), {DiagState::warn, u"Not optimized yet"_s, DiagFix::optimize}},
        {"a pick without a time",
         diag_check::cf({{u"104.16.1.1"_s}, std::nullopt}, now),
         {DiagState::warn, u"Optimization is stale"_s, DiagFix::optimize}},
        {"a pick just over 6 h old",
         diag_check::cf({{u"104.16.1.1"_s}, now.addSecs(-6 * 3600 - 1)}, now),
         {DiagState::warn, u"Optimization is stale"_s, DiagFix::optimize}},
        {"a fresh pick",
         diag_check::cf({{u"104.16.1.1"_s, u"172.64.1.1"_s}, now.addSecs(-6 * 3600)}, now),
         {DiagState::ok, u"Optimized 2 IP"_s}},
        {"the built-in table",
         diag_check::table({}),
         {DiagState::warn, u"Using bootstrap set (not refreshed)"_s, DiagFix::refresh}},
        {"a fetched table", diag_check::table(u"2026-12-16.3"_s), {DiagState::ok, u"Version 2026-12-16.3"_s}},
        {"signed in", diag_check::login({true, 4711}), {DiagState::ok, u"Logged in (uid=4711)"_s}},
        {"signed out", diag_check::login({false, 0}), {DiagState::warn, u"Not logged in"_s}},
        {"no session for the subscription",
         diag_check::subscriptionWithoutSession(),
         {DiagState::na, u"Login required"_s}},
        {"subscription failed",
         diag_check::subscription(false),
         {DiagState::fail, u"Subscription fetch failed"_s, DiagFix::reconnect}},
        {"engine connecting", diag_check::core(CoreStatus::connecting), {DiagState::warn, u"Connecting…"_s}},
        {"engine running", diag_check::core(CoreStatus::connected), {DiagState::ok, u"Running"_s}},
        {"engine stopped",
         diag_check::core(CoreStatus::disconnected),
         {DiagState::warn, u"Stopped (turn on from Home)"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

// Only the start of the locale name decides: zh_CN and zh_TW share one Chinese text. Persian has
// no text of its own here and gets the English one.
TEST(DiagnosticsChecks, TextsFollowTheBeginningOfTheLocale) {
    const std::pair<const char *, QString> cases[] = {
        {"en", u"Online"_s},    {"fa", u"Online"_s},     {"zh_CN", u"已联网"_s},
        {"zh_TW", u"已联网"_s}, {"ja", u"オンライン"_s}, {"ru", u"В сети"_s},
    };
    for (const auto &[locale, text] : cases) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(diagTextFor(diag_text::online, QString::fromLatin1(locale)), text);
    }
}

}  // namespace
