// What each diagnostics check makes of what it read: states, details with
// their figures, the fixes offered, and the words in the language current
// when the row is read.

#include "l10n/app_localizations.h"
#include "views/diagnostics/diagnostics_checks.h"
#include "views/diagnostics/diagnostics_texts.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// A row as the page shows it: its state, its words in the current language and its fix.
struct Shown {
    DiagState state;
    QString detail;
    DiagFix fix = DiagFix::none;
    friend bool operator==(const Shown &, const Shown &) = default;
    friend void PrintTo(const Shown &s, std::ostream *os) {
        *os << diagStateName(s.state).toStdString() << " \"" << s.detail.toStdString() << "\" fix "
            << static_cast<int>(s.fix);
    }
};

Shown shown(const DiagResult &r) { return {r.state, diagDetail(r), r.fix}; }

TEST(DiagnosticsChecks, ClockOffsetsAgainstTheLimit) {
    struct Case {
        qint64 offsetMs;
        DiagState state;
        QString detail;
    };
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
        EXPECT_EQ(shown(diag_check::clock(c.offsetMs)), (Shown{c.state, c.detail}));
    }
}

// A row's figure in each language: its digits, decimal mark, sign and unit.
// In Persian the sign stays with the digits (held left to right by a mark),
// and the unit is a word that follows the figure in the right-to-left line.
TEST(DiagnosticsChecks, FiguresAreWrittenInTheLanguageOfTheRow) {
    const DiagResult behind = diag_check::clock(-3'200);
    const DiagResult skewed = diag_check::clock(90'000);
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    const DiagResult fresh = diag_check::cf({{u"104.16.1.1"_s, u"172.64.1.1"_s}, now}, now);
    struct Case {
        const char *locale;
        QString behind, skewed, fresh;
    };
    const Case cases[] = {
        {"en", u"OK (-3.2s)"_s, u"Clock skew too large; enable auto time sync (1.5 min)"_s, u"Optimized 2 IPs"_s},
        {"fa", u"درست (\u200E−۳٫۲ ثانیه)"_s, u"اختلاف ساعت زیاد است؛ تنظیم خودکار زمان را روشن کنید (۱٫۵ دقیقه)"_s,
         u"بهینه شد ۲ IP"_s},
        {"ru", u"OK (-3,2 с)"_s, u"Большое смещение часов (1,5 мин)"_s, u"Оптимизировано 2 IP"_s},
        {"ja", u"正常 (-3.2秒)"_s, u"時刻ずれ大 (1.5分)"_s, u"最適化済み 2 個のIP"_s},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.locale);
        AppLocalizations::load(Locale{QString::fromLatin1(k.locale), std::nullopt, std::nullopt});
        EXPECT_EQ(diagDetail(behind), k.behind);
        EXPECT_EQ(diagDetail(skewed), k.skewed);
        EXPECT_EQ(diagDetail(fresh), k.fresh);
    }
    AppLocalizations::load(Locale{u"en"_s, std::nullopt, std::nullopt});
}

TEST(DiagnosticsChecks, RowsOfTheEndpointPoolAndTheSession) {
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
    struct Case {
        const char *name;
        DiagResult got;
        Shown want;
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
         {DiagState::ok, u"Optimized 2 IPs"_s}},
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
        EXPECT_EQ(shown(c.got), c.want);
    }
}

TEST(DiagnosticsChecks, ARowIsWordedInTheLanguageCurrentWhenItIsRead) {
    const DiagResult row = diag_check::login({true, 4711});
    const std::pair<const char *, QString> cases[] = {
        {"zh_CN", u"已登录 (uid=4711)"_s},     {"zh_TW", u"已登入 (uid=4711)"_s}, {"ja", u"ログイン済み (uid=4711)"_s},
        {"ru", u"Выполнен вход (uid=4711)"_s}, {"fa", u"وارد شده (uid=4711)"_s},  {"en", u"Logged in (uid=4711)"_s},
    };
    for (const auto &[locale, text] : cases) {
        SCOPED_TRACE(locale);
        AppLocalizations::load(Locale{QString::fromLatin1(locale), std::nullopt, std::nullopt});
        EXPECT_EQ(diagDetail(row), text);
    }
    EXPECT_EQ(diagRowTitle(u"net"_s), u"Device network"_s);
    EXPECT_EQ(diagRowTitle(u"nope"_s), QString());
}

}  // namespace
