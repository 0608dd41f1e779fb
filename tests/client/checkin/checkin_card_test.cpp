// The daily check-in: the status readers and reward text as tables, the
// card's load and claim over a scripted backend (each claim answer with the
// report steps it records), its button and texts, the connect road and the
// minute reload on a fake clock, and one claim against the stand-in gateway.

#include "antiblock/ops_fixture.h"
#include "app/container_fixture.h"
#include "common/analytics/analytics_store.h"
#include "common/analytics/client_report_outbox.h"
#include "common/analytics/gateway_reports.h"
#include "common/antiblock/config_fetch.h"
#include "common/detached_task.h"
#include "views/checkin/checkin_backend.h"
#include "views/checkin/checkin_texts.h"
#include "views/checkin/daily_checkin_model.h"
#include "views/checkin/daily_checkin_status.h"
#include "views/checkin/gateway_checkin_backend.h"

#include <QSignalSpy>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The defaults describe a card that can be claimed: not yet done today, a streak of 3, no cap and
// 100 MB next. The streak of 3 is how later tests recognise a status kept from the first load.
Json statusJson(bool today, qint64 streak = 3, qint64 granted = 0, qint64 cap = 0, qint64 next = 100 * kMiB,
                qint64 reward = 0) {
    return Json{{"enabled", true},           {"checked_in_today", today},       {"streak", streak},
                {"period", "month"},         {"period_granted_bytes", granted}, {"period_cap_bytes", cap},
                {"next_reward_bytes", next}, {"reward_bytes", reward}};
}

// Answers what the test wrote, each on a later turn of the event loop.
class ScriptedCheckin final : public CheckinBackend {
public:
    [[nodiscard]] bool hasAccount() const override { return account; }
    QCoro::Task<std::optional<Json>> remoteConfig() override {
        // Even a wait of zero goes through the event loop, so a test can look at the card while
        // the call is still out.
        co_await QCoro::sleepFor(0ms);
        // Returning through a const view copies the answer, so the script stays whole and the next
        // call gets the same one.
        co_return std::as_const(config);
    }
    QCoro::Task<std::optional<Json>> status() override {
        // Counted before the wait, so a read that has started shows in the count even if its
        // answer is still to come.
        ++statusReads;
        co_await QCoro::sleepFor(0ms);
        co_return std::as_const(statusAnswer);
    }
    QCoro::Task<std::optional<GwResult>> claim() override {
        ++claims;
        co_await QCoro::sleepFor(0ms);
        co_return std::as_const(claimAnswer);
    }
    [[nodiscard]] QString newFlowId() override {
        // A fixed text of 31 characters plus the running number gives 32 characters for the first
        // nine flows, and no two flows of one backend share an id.
        return u"0123456789abcdef0123456789abcde"_s + QString::number(++flows);
    }
    QCoro::Task<> report(ReportStep step) override {
        co_await QCoro::sleepFor(0ms);
        // Stored after the wait, so a test must let the event loop run before it looks for a step.
        steps.push_back(std::move(step));
    }
    void flushReports() override { ++flushes; }

    bool account = true;
    std::optional<Json> config{std::in_place, Json{{"checkin_enabled", true}}};
    std::optional<Json> statusAnswer{std::in_place, statusJson(false)};
    // Empty unless a test sets it, and an empty answer means the claim got no reply: the card then
    // shows its failure text.
    std::optional<GwResult> claimAnswer;
    std::vector<ReportStep> steps;
    int statusReads = 0, claims = 0, flushes = 0, flows = 0;
};

TEST(CheckinReaders, FlagsIntegersAndRewardTexts) {
    // Three results are possible: true, false and unreadable. Any number but zero counts as true,
    // 2.5 included; text must be true, false, 1 or 0 in whatever case, so "yes", an empty text,
    // null and an array give nothing.
    const std::pair<Json, std::optional<bool>> flags[] = {
        {true, true}, {false, false}, {1, true},      {0, false},   {2.5, true},
        {0.0, false}, {"TRUE", true}, {"true", true}, {"1", true},  {"False", false},
        {"0", false}, {"yes", {}},    {"", {}},       {Json(), {}}, {Json::array(), {}},
    };
    for (const auto &[value, expected] : flags) EXPECT_EQ(checkin::readFlag(value), expected) << value.dump();

    // Fractions are cut toward zero, so 1.9 gives 1 and -1.9 gives -1. Text may have spaces around
    // it but must be a whole number, hence 0 for "4.5". 1e30 does not fit and gives 0. The last
    // row is 2 to the power 53 plus 1, which a detour through a double would change.
    const std::pair<Json, qint64> integers[] = {
        {7, 7},
        {-3, -3},
        {1.9, 1},
        {-1.9, -1},
        {"42", 42},
        {" 42 ", 42},
        {"4.5", 0},
        {"abc", 0},
        {Json(), 0},
        {true, 0},
        {Json::object(), 0},
        {1e30, 0},
        {"9007199254740993", 9007199254740993LL},
    };
    for (const auto &[value, expected] : integers) EXPECT_EQ(checkin::readInteger(value), expected) << value.dump();

    // Units are binary, and the unit is chosen before rounding: 1073741823 is one byte short of a
    // gigabyte and so reads 1024 MB. A decimal appears when the gigabytes are not exact, so 2 GB
    // plus 1024 bytes reads 2.0 GB. Zero and negative amounts give an empty text.
    const std::pair<qint64, const char *> rewards[] = {
        {0, ""},
        {-5, ""},
        {1, "0 MB"},
        {524288, "1 MB"},  // half a megabyte rounds away from zero
        {104857600, "100 MB"},
        {1073741823, "1024 MB"},
        {1073741824, "1 GB"},
        {1610612736, "1.5 GB"},
        {2147483648, "2 GB"},
        {2147483648 + 1024, "2.0 GB"},
    };
    for (const auto &[bytes, text] : rewards) EXPECT_EQ(checkin::formatReward(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(CheckinReaders, AStatusNeedsBothFlagsAndReadsFiguresTolerantly) {
    Json capital = statusJson(false);
    capital["checked_in_today"] = "TRUE";
    const auto parsed = DailyCheckinStatus::tryParse(capital);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->checkedInToday);

    Json yes = statusJson(false);
    yes["checked_in_today"] = "yes";
    EXPECT_FALSE(DailyCheckinStatus::tryParse(yes));
    Json noEnabled = statusJson(false);
    noEnabled.erase("enabled");
    EXPECT_FALSE(DailyCheckinStatus::tryParse(noEnabled));
    EXPECT_FALSE(DailyCheckinStatus::tryParse(Json::array({statusJson(false)})));
    EXPECT_FALSE(DailyCheckinStatus::tryParse(Json()));

    // Only the two flags are given in forms that need reading, 1 and "0", and both pass. The
    // streak "12" becomes 12, the unreadable reward becomes 0, and the missing figures become 0 as
    // well, so bad figures do not cost the card its status.
    const auto sparse = DailyCheckinStatus::tryParse(
        Json{{"enabled", 1}, {"checked_in_today", "0"}, {"streak", "12"}, {"reward_bytes", "lots"}});
    ASSERT_TRUE(sparse);
    EXPECT_EQ(*sparse, (DailyCheckinStatus{true, false, 12, 0, 0, 0, 0}));
}

TEST(CheckinReaders, TheLimitNeedsARealCap) {
    struct Case {
        const char *name;
        DailyCheckinStatus s;
        bool limit;
    };
    // The figures after the flags are streak, granted, cap, next reward and reward. The limit
    // holds when the cap is above 0, granted has reached it, nothing is offered next and today is
    // unclaimed; each false row breaks one of these. For example 499 of 500 is not yet the limit,
    // and 500 of 500 with a next reward of 1 is not either.
    const Case cases[] = {
        {"cap met", {true, false, 1, 500, 500, 0, 0}, true},
        {"cap passed", {true, false, 1, 900, 500, 0, 0}, true},
        {"cap 0 never limits", {true, false, 1, 900, 0, 0, 0}, false},
        {"negative cap", {true, false, 1, 900, -1, 0, 0}, false},
        {"a next reward", {true, false, 1, 500, 500, 1, 0}, false},
        {"below the cap", {true, false, 1, 499, 500, 0, 0}, false},
        {"claimed today", {true, true, 1, 500, 500, 0, 0}, false},
    };
    for (const auto &k : cases) EXPECT_EQ(k.s.limitReached(), k.limit) << k.name;
}

TEST(CheckinTexts, TheLanguageCodeChoosesAndEveryOtherIsEnglish) {
    // The language part is compared whole: jav starts with ja but gets English. The region does
    // not matter for Chinese, where zh_CN and zh_TW give the same text, and Persian has no text of
    // its own here.
    const std::pair<const char *, const char *> cases[] = {
        {"en", "Claim"},   {"fa", "Claim"},    {"de_DE", "Claim"}, {"zh_CN", "领取"},
        {"zh_TW", "领取"}, {"ru", "Получить"}, {"ja", "受け取る"}, {"jav", "Claim"},
    };
    for (const auto &[locale, claim] : cases)
        EXPECT_EQ(checkinTextsFor(QString::fromLatin1(locale)).claim, QString::fromUtf8(claim)) << locale;
}

class CheckinCardTest : public ::testing::Test {
protected:
    // Builds a card whose road counts calls instead of connecting, and returns once the first load
    // has ended. The script, account and link therefore have to be set beforehand to affect that
    // load. The closures hold this fixture, so the card must not outlive it.
    std::unique_ptr<DailyCheckinModel> make() {
        DailyCheckinModel::Road road;
        road.captureConnectClick = [this] { ++captures; };
        road.safeStart = [this]() -> QCoro::Task<StartOutcome> {
            ++starts;
            co_return StartOutcome{};
        };
        road.inForeground = [this] { return foreground; };
        auto m = std::make_unique<DailyCheckinModel>(backend, fx.c(), fx.debouncer, std::move(road));
        EXPECT_TRUE(fx.waitFor([&m] { return !m->loading(); }));
        return m;
    }
    // The link counts as started when a run time is present, and the core status then tells
    // connecting from connected. Draining lets the card's listeners see both values before the
    // test goes on.
    void link(bool started, CoreStatus status) {
        fx.c().app.runTimeProvider.set(started ? std::optional<qint64>(1000) : std::nullopt);
        fx.c().app.coreStatusProvider.set(status);
        fx.drain();
    }

    ContainerFixture fx;
    ScriptedCheckin backend;
    bool foreground = true;
    int captures = 0, starts = 0;
};

TEST_F(CheckinCardTest, ALoadShowsHidesOrLeavesTheCard) {
    struct Case {
        const char *name;
        std::function<void(ScriptedCheckin &)> script;
        bool shown;
        bool statusRead;
        // Stays 3 wherever the new answer was not taken over, even when the card is hidden: hiding
        // does not drop the status it already had.
        qint64 streak;  // of the status kept
    };
    // The configuration is read more strictly than the status: checkin_enabled must be the JSON
    // value true, and 1 hides the card, though readFlag takes 1 as true. A missing or unreadable
    // answer changes nothing, while an answer that says off hides the card.
    const Case cases[] = {
        {"signed out: hidden, nothing asked", [](ScriptedCheckin &b) { b.account = false; }, false, false, 3},
        {"configuration refused: as it was", [](ScriptedCheckin &b) { b.config.reset(); }, true, false, 3},
        {"checkin_enabled 1 is not true: hidden",
         [](ScriptedCheckin &b) {
             b.config.emplace(Json{{"checkin_enabled", 1}});
         },
         false, false, 3},
        {"checkin_enabled missing: hidden", [](ScriptedCheckin &b) { b.config.emplace(Json::object()); }, false, false,
         3},
        {"no status: as it was", [](ScriptedCheckin &b) { b.statusAnswer.reset(); }, true, true, 3},
        {"unreadable status: as it was", [](ScriptedCheckin &b) { b.statusAnswer->at("checked_in_today") = "yes"; },
         true, true, 3},
        {"status disabled: hidden", [](ScriptedCheckin &b) { b.statusAnswer->at("enabled") = false; }, false, true, 3},
        {"a new status: shown", [](ScriptedCheckin &b) { b.statusAnswer.emplace(statusJson(false, 9)); }, true, true,
         9},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Assigned in place, so the backend keeps its address. The earlier row's card is already
        // gone by now, as it lived inside the loop body.
        backend = ScriptedCheckin{};
        auto card = make();
        // The first load runs on the default script, so "as it was" in a row means shown with a
        // streak of 3. The row's change is applied after this point.
        ASSERT_TRUE(card->shown());
        k.script(backend);
        // The first load has already read the status once, so the row compares with this number
        // and not with zero.
        const int reads = backend.statusReads;
        QCoro::waitFor(card->load());
        EXPECT_EQ(card->shown(), k.shown);
        EXPECT_EQ(backend.statusReads > reads, k.statusRead);
        ASSERT_TRUE(card->status());
        EXPECT_EQ(card->status()->streak, k.streak);
    }
}

TEST_F(CheckinCardTest, EachClaimAnswerRecordsItsStepAndSetsTheCard) {
    // The status a granted claim brings: done today, a streak of 4 and 100 MB given. Rows that
    // carry it show whether the card takes it over for that answer code.
    const std::optional<Json> claimed{std::in_place, statusJson(true, 4, 100 * kMiB, 0, 0, 100 * kMiB)};
    struct Case {
        const char *name;
        std::optional<GwResult> answer;
        const char *step;
        ReportOutcome outcome;
        std::optional<QString> errCode;
        Json extra;  // besides the policy
        bool shown;
        bool claimedToday;
        QString subtitle;
        QStringList notices;
    };
    const QString failed = u"Could not claim. Try again shortly"_s;
    const QString streak = u"Return daily to grow your reward"_s;
    const QString toUse = u"Reward added — connect to use it"_s;
    // Codes 0, 4202 and 4203 take over the status that came along, so the card turns to claimed.
    // Code 5003 brings the same status, but the card ignores it and shows the failure. Success
    // with a null status still announces itself, with reward 0 and so no amount in front of the
    // text, and the card stays claimable. Code 4201 hides the card.
    const Case cases[] = {
        {"no answer",
         std::nullopt,
         "checkin_failed",
         ReportOutcome::fail,
         u"transport"_s,
         Json::object(),
         true,
         false,
         failed,
         {}},
        {"success",
         GwResult{0, {}, claimed},
         "checkin_success",
         ReportOutcome::ok,
         std::nullopt,
         Json{{"reward_bytes", 100 * kMiB}, {"streak", 4}},
         true,
         true,
         toUse,
         {u"100 MB has been added"_s}},
        {"success without a status",
         GwResult{0, {}, std::optional<Json>(std::in_place)},
         "checkin_success",
         ReportOutcome::ok,
         std::nullopt,
         Json{{"reward_bytes", 0}, {"streak", 0}},
         true,
         false,
         streak,
         {u" has been added"_s}},
        {"disabled",
         GwResult{4201, {}, std::optional<Json>(std::in_place)},
         "checkin_disabled",
         ReportOutcome::skip,
         std::nullopt,
         Json::object(),
         false,
         false,
         streak,
         {}},
        {"already done",
         GwResult{4202, {}, claimed},
         "checkin_already_done",
         ReportOutcome::skip,
         std::nullopt,
         Json::object(),
         true,
         true,
         toUse,
         {}},
        {"period cap",
         GwResult{4203, {}, claimed},
         "checkin_period_cap",
         ReportOutcome::skip,
         std::nullopt,
         Json::object(),
         true,
         true,
         toUse,
         {}},
        {"another code",
         GwResult{5003, {}, claimed},
         "checkin_failed",
         ReportOutcome::fail,
         u"code_5003"_s,
         Json::object(),
         true,
         false,
         failed,
         {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        backend = ScriptedCheckin{};
        backend.claimAnswer = k.answer;
        auto card = make();
        QSignalSpy notices(card.get(), &DailyCheckinModel::notice);
        QCoro::waitFor(card->claim());
        // One claim leaves exactly two steps, the click and the result, and both are recorded by
        // the time claim() has ended.
        ASSERT_EQ(backend.steps.size(), 2u);
        const ReportStep &click = backend.steps[0];
        const ReportStep &result = backend.steps[1];
        EXPECT_EQ(click.step, u"checkin_click"_s);
        EXPECT_EQ(click.outcome, ReportOutcome::ok);
        for (const ReportStep *s : {&click, &result}) {
            EXPECT_EQ(s->flow, u"retention"_s);
            // The shared flow id is what ties the result to its click.
            EXPECT_EQ(s->flowId, click.flowId);
        }
        EXPECT_EQ(result.step, QString::fromLatin1(k.step));
        EXPECT_EQ(result.outcome, k.outcome);
        EXPECT_EQ(result.errCode, k.errCode);
        Json detail{{"policy", "gateway"}};
        // The row's extra fields are merged over the policy, so a successful claim is expected to
        // carry policy, reward_bytes and streak, and the others policy alone.
        detail.update(k.extra);
        EXPECT_EQ(result.detail, detail);
        EXPECT_FALSE(card->claiming());
        EXPECT_EQ(card->shown(), k.shown);
        EXPECT_EQ(card->status()->checkedInToday, k.claimedToday);
        EXPECT_EQ(card->subtitle(), k.subtitle);
        EXPECT_EQ(card->subtitleIsError(), k.subtitle == failed);
        // Pending reports go out only while the card is shown.
        EXPECT_EQ(backend.flushes, k.shown ? 1 : 0);
        QStringList said;
        for (const auto &args : notices) said.append(args.at(0).toString());
        EXPECT_EQ(said, k.notices);
    }
}

TEST_F(CheckinCardTest, AClaimRunsOnceAndANewOneClearsTheFailure) {
    auto card = make();
    // Neither call is awaited yet. The first runs up to its first wait and marks the card as
    // claiming; the second finds that mark and ends without asking the backend, which is why
    // claims is 1 below.
    auto first = card->claim();
    auto second = card->claim();
    EXPECT_TRUE(card->claiming());
    // An empty text while claiming leaves room for the button to show progress some other way.
    EXPECT_TRUE(card->buttonText().isEmpty());
    EXPECT_FALSE(card->buttonEnabled());
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(backend.claims, 1);
    EXPECT_TRUE(card->subtitleIsError());
    // A load is skipped while a claim runs; the next claim clears the message.
    backend.claimAnswer = GwResult{4202, {}, std::optional<Json>(std::in_place, statusJson(true, 4, 0, 0, 0, 0))};
    auto third = card->claim();
    // The failure text goes as soon as the new claim starts, before its answer is known.
    EXPECT_FALSE(card->subtitleIsError());
    const int reads = backend.statusReads;
    QCoro::waitFor(card->load());
    EXPECT_EQ(backend.statusReads, reads);
    QCoro::waitFor(std::move(third));
    // The reward in this status is 0, so the headline leaves the amount out instead of showing an
    // empty one.
    EXPECT_EQ(card->headline(), u"Claimed today · 4-day streak"_s);
}

TEST_F(CheckinCardTest, HeadlineSubtitleAndButtonFollowTheStatusAndTheLink) {
    enum class L { stopped, connecting, connected };
    struct Case {
        const char *name;
        Json status;
        L link;
        const char *headline;
        const char *subtitle;
        const char *button;
        bool enabled;
    };
    // Before the claim the link matters only while it is connecting, which turns the button off.
    // After the claim it decides the button: stopped offers Connect now, connecting and connected
    // are both off. At a cap of 0 the granted 700 does not count as the limit, so that card can
    // still be claimed.
    const Case cases[] = {
        {"to claim", statusJson(false, 3, 0, 0, 100 * kMiB), L::stopped, "Daily reward · 100 MB",
         "Return daily to grow your reward", "Claim", true},
        {"to claim while connecting", statusJson(false, 3, 0, 0, 1610612736), L::connecting, "Daily reward · 1.5 GB",
         "Return daily to grow your reward", "Claim", false},
        {"nothing next", statusJson(false, 3, 0, 0, 0), L::connected, "Daily reward · ",
         "Return daily to grow your reward", "Claim", true},
        {"claimed, stopped", statusJson(true, 5, 0, 0, 0, 2147483648), L::stopped, "Claimed today 2 GB · 5-day streak",
         "Reward added — connect to use it", "Connect now", true},
        {"claimed, connecting", statusJson(true, 5, 0, 0, 0, 0), L::connecting, "Claimed today · 5-day streak",
         "Reward added — connect to use it", "Connecting", false},
        {"claimed, connected", statusJson(true, 5, 0, 0, 0, 0), L::connected, "Claimed today · 5-day streak",
         "Return daily to grow your reward", "Claimed", false},
        {"limit", statusJson(false, 5, 700, 700, 0), L::stopped, "Reward limit reached",
         "More rewards are available next period", "Limit reached", false},
        {"cap 0", statusJson(false, 5, 700, 0, 0), L::stopped, "Daily reward · ", "Return daily to grow your reward",
         "Claim", true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        backend.statusAnswer.emplace(k.status);
        // A connecting link is passed as started too, since a run time is present from the start
        // of the attempt. It is set before make(), so the card is built with the state already in
        // place.
        link(k.link != L::stopped, k.link == L::connected    ? CoreStatus::connected
                                   : k.link == L::connecting ? CoreStatus::connecting
                                                             : CoreStatus::disconnected);
        auto card = make();
        EXPECT_EQ(card->headline(), QString::fromUtf8(k.headline));
        EXPECT_EQ(card->subtitle(), QString::fromUtf8(k.subtitle));
        EXPECT_EQ(card->buttonText(), QString::fromUtf8(k.button));
        EXPECT_EQ(card->buttonEnabled(), k.enabled);
    }
}

TEST_F(CheckinCardTest, ConnectingForTheRewardTakesThePowerButtonsRoad) {
    // With today's reward claimed and the link stopped, press() means connect and not claim.
    backend.statusAnswer.emplace(statusJson(true, 2, 0, 0, 0, 0));
    auto card = make();
    QSignalSpy notices(card.get(), &DailyCheckinModel::notice);

    // No profile yet: only the message.
    card->press();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), u"Servers are still getting ready. Try again shortly"_s);
    EXPECT_EQ(captures, 0);
    EXPECT_TRUE(backend.steps.empty());

    fx.c().profiles.cell().set(QList<Profile>{Profile{}});
    // Switched off first, so that finding it on after the press shows the press did it.
    fx.c().config.networkSettingProvider.update([](NetworkProps p) {
        p.systemProxy = false;
        return p;
    });
    card->press();
    // The click is captured, the system proxy switched on and the reports flushed within press()
    // itself; the start is the part that is put off.
    EXPECT_EQ(captures, 1);
    EXPECT_TRUE(fx.c().config.networkSettingProvider.value().systemProxy);
    EXPECT_EQ(backend.flushes, 1);
    // The start waits for the shared debounce.
    fx.clock.advance(299ms);
    EXPECT_EQ(starts, 0);
    // The 300th millisecond ends the debounce: at 299 nothing has started, and one more brings
    // exactly one start.
    fx.clock.advance(1ms);
    ASSERT_TRUE(fx.waitFor([this] { return starts == 1; }));
    // The step is recorded on a later turn of the event loop, so it has to be waited for.
    ASSERT_TRUE(fx.waitFor([this] { return backend.steps.size() == 1; }));
    EXPECT_EQ(backend.steps[0].step, u"checkin_connect_click"_s);
    EXPECT_EQ(backend.steps[0].seq, 0);
    EXPECT_EQ(backend.steps[0].detail, (Json{{"policy", "gateway"}}));
}

TEST_F(CheckinCardTest, ItReloadsEachMinuteOnlyInTheForeground) {
    auto card = make();
    const int reads = backend.statusReads;
    fx.clock.advance(DailyCheckinModel::kReloadInterval);
    // Waits for the load to end as well as to begin, so the next minute starts with no load still
    // running.
    ASSERT_TRUE(fx.waitFor([&] { return backend.statusReads == reads + 1 && !card->loading(); }));
    foreground = false;
    // A full interval passes in the background and the count stays at one extra read.
    fx.clock.advance(DailyCheckinModel::kReloadInterval);
    fx.drain();
    EXPECT_EQ(backend.statusReads, reads + 1);
    // Back in the foreground: a load at once.
    card->resumed();
    ASSERT_TRUE(fx.waitFor([&] { return backend.statusReads == reads + 2; }));
    // Gone: its timer with it.
    card.reset();
    // If the timer outlived the card, this advance would run it on a destroyed model; the
    // unchanged count shows that nothing ran.
    fx.clock.advance(DailyCheckinModel::kReloadInterval);
    fx.drain();
    EXPECT_EQ(backend.statusReads, reads + 2);
}

// Stored preference values in memory, for the client reports.
class MemoryReportStore final : public AnalyticsStateStore {
public:
    QCoro::Task<std::optional<QString>> readString(QString key) override {
        // A missing key gives no value, which the caller can tell from a stored empty text.
        if (!strings.contains(key)) co_return std::nullopt;
        co_return strings.value(key);
    }
    QCoro::Task<bool> writeString(QString key, QString value) override {
        strings.insert(key, value);
        co_return true;
    }
    // Whole numbers are not kept: reads find nothing and writes report success, so code that
    // stores one sees a fresh state each time.
    QCoro::Task<std::optional<qint64>> readInt(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> writeInt(QString, qint64) override { co_return true; }
    QCoro::Task<bool> remove(QString key) override {
        strings.remove(key);
        co_return true;
    }
    // Reads the queued events straight from the stored JSON. A missing key counts as an empty
    // list, and text that does not parse gives no steps instead of throwing.
    [[nodiscard]] QStringList steps() const {
        QStringList out;
        const Json events =
            Json::parse(strings.value(ClientReportOutbox::kEventsKey, u"[]"_s).toStdString(), nullptr, false);
        if (events.is_array())
            for (const Json &e : events) out.append(QString::fromStdString(e.value("step", "")));
        return out;
    }
    QHash<QString, QString> strings;
};

class CheckinStandInTest : public OpsTest {
protected:
    // The members are built in the order of their declaration, and each needs the ones before it:
    // the reports need the client and the store, and the backend needs the outbox that the reports
    // own.
    CheckinStandInTest()
        : fx(Overrides{}), client(gw, dir), store(std::make_shared<MemoryReportStore>()), reports(client.client, store),
          backend(client.client, reports.outbox()) {}
    void SetUp() override {
        OpsTest::SetUp();
        // The client has to be ready before a test makes its first request, and the base set-up
        // has to run before that.
        ASSERT_TRUE(QCoro::waitFor(client.client.init()).ok());
        client.table({QString::fromLatin1(kOk)});
    }

    ContainerFixture fx;
    OpsClient client;
    std::shared_ptr<MemoryReportStore> store;
    GatewayReports reports;  // as the program makes them
    GatewayCheckinBackend backend;
};

TEST_F(CheckinStandInTest, AGuestClaimsOnceAndTheSecondClaimIsAlreadyDone) {
    DailyCheckinModel::Road road;
    {
        // Signed out: the card stays hidden and nothing is asked.
        DailyCheckinModel card(backend, fx.c(), fx.debouncer, road);
        ASSERT_TRUE(fx.waitFor([&] { return !card.loading(); }));
        EXPECT_FALSE(card.shown());
        // No request at all went to the status address, so the card stayed hidden because of the
        // missing account and not because of an answer.
        EXPECT_TRUE(requestsTo("/checkin/status").empty());
    }
    client.signInAsGuest();
    DailyCheckinModel card(backend, fx.c(), fx.debouncer, road);
    ASSERT_TRUE(fx.waitFor([&] { return card.shown(); }, 20'000));
    EXPECT_EQ(card.headline(), u"Daily reward · 100 MB"_s);

    QCoro::waitFor(card.claim());
    EXPECT_EQ(card.headline(), u"Claimed today 100 MB · 4-day streak"_s);
    EXPECT_FALSE(card.subtitleIsError());
    // The card already says claimed, yet claim() called directly still asks the gateway, as the
    // two requests below show. The reply is "already done", which the card does not treat as an
    // error.
    QCoro::waitFor(card.claim());
    EXPECT_FALSE(card.subtitleIsError());
    EXPECT_EQ(requestsTo("/checkin/do").size(), 2u);
    // Each claim's steps are flushed to the gateway once the claim has ended.
    const auto sentSteps = [this] {
        QStringList steps;
        for (const auto &request : requestsTo("/client/events")) {
            const nlohmann::json body = bodyOf(request);
            for (const auto &e : body["events"]) steps.append(QString::fromStdString(e.value("step", "")));
        }
        return steps;
    };
    // A claim that ends while the first one's flush still runs leaves its
    // steps to the next flush (the heartbeat's), which this stands in for.
    ASSERT_TRUE(fx.waitFor([&] {
        // Each try that finds fewer than four steps starts another flush without waiting for it,
        // then lets the event loop run before looking again.
        if (sentSteps().size() == 4) return true;
        runDetached(reports.outbox().flushEvents());
        return false;
    })) << sentSteps().join(u',').toStdString();
    EXPECT_EQ(sentSteps(),
              (QStringList{u"checkin_click"_s, u"checkin_success"_s, u"checkin_click"_s, u"checkin_already_done"_s}));
    // The queue empties after the sending, so this is waited for separately from the arrival of
    // the steps.
    EXPECT_TRUE(fx.waitFor([&] { return store->steps().isEmpty(); }));  // acknowledged

    // The operator switches the feature off: the next load hides the card.
    gw.configure({{"checkinEnabled", false}});
    // Without this the load could still read the cached answer that has the feature on, and the
    // card would stay shown.
    client.client.config().clear();  // the shared answer's cache lasts 20 s
    QCoro::waitFor(card.load());
    EXPECT_FALSE(card.shown());
}

}  // namespace
