/*
 * Exercises the gathering of region signals: a network type asked from a replaceable native
 * channel, and language, country and time zone values read from replaceable source functions. A
 * test installs a scripted channel and, where it needs them, fixed sources, then runs the
 * collecting coroutine to its end and compares the finished text or JSON. Both replacements are
 * process-wide, so the fixture resets them after each test and no test inherits another's answers.
 * The text helpers at the end run without either.
 */
#include "common/antiblock/region_access.h"
#include "common/antiblock/region_network.h"
#include "common/antiblock/region_signals.h"
#include "common/completer.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A native side that answers with a fixed text, none, a failure, or never.
class ScriptedChannel final : public RegionNetworkChannel {
public:
    enum class Mode { answer, none, fail, silent };
    ScriptedChannel(Mode m, QString a = {}) : mode(m), text(std::move(a)) {}
    // The method name is recorded before the mode is looked at, so a failing or silent call is
    // still counted. The throw happens inside a coroutine and therefore reaches the caller when
    // the task is awaited, not at the call.
    QCoro::Task<std::optional<QString>> invoke(QString method) override {
        methods.append(method);
        if (mode == Mode::fail) throw std::runtime_error("channel gone");
        // No test completes this, so the task stays suspended and only the caller's own limit can
        // end the lookup.
        if (mode == Mode::silent) co_await never;
        if (mode == Mode::none) co_return std::nullopt;
        co_return text;
    }
    Mode mode;
    QString text;
    QStringList methods;
    Completer<bool> never;
};

class RegionSignalsTest : public ::testing::Test {
protected:
    void TearDown() override {
        setRegionNetworkChannel(nullptr);
        resetRegionSignalSources();
    }
    // The lambdas capture copies, so the sources stay valid after the arguments of this call are
    // gone.
    void sources(QString locale, WindowsRegionSignals s, QTimeZone zone = QTimeZone("Asia/Taipei")) {
        regionSignalSources() = {[locale] { return locale; }, [s] { return s; }, [zone] { return zone; }};
    }
};

TEST_F(RegionSignalsTest, NetworkTypeTakesOnlyTheThreeKnownAnswers) {
    using M = ScriptedChannel::Mode;
    // The match is exact: "WiFi" differs from "wifi" only in case and still gives "unknown". A
    // missing answer and a thrown failure end in the same word, so neither surfaces as an error.
    const struct {
        M mode;
        const char *answer;
        const char *expected;
    } rows[] = {
        {M::answer, "wifi", "wifi"},
        {M::answer, "cellular", "cellular"},
        {M::answer, "ethernet", "ethernet"},
        {M::answer, "WiFi", "unknown"},
        {M::answer, "bluetooth", "unknown"},
        {M::answer, "", "unknown"},
        {M::none, "", "unknown"},
        {M::fail, "", "unknown"},
    };
    for (const auto &row : rows) {
        auto channel = std::make_shared<ScriptedChannel>(row.mode, QString::fromLatin1(row.answer));
        setRegionNetworkChannel(channel);
        EXPECT_EQ(QCoro::waitFor(collectRegionNetworkType()), QString::fromLatin1(row.expected)) << row.answer;
        // One call per lookup, also in the failing row: a failure is not tried again.
        EXPECT_EQ(channel->methods, QStringList{u"current"_s});
    }
}

// The limit (120 ms) runs on the process clock, held still here: the lookup
// waits until that clock reaches the limit, and then not a moment longer.
TEST_F(RegionSignalsTest, SilentChannelGivesUnknownAfterTheLimit) {
    setRegionNetworkChannel(std::make_shared<ScriptedChannel>(ScriptedChannel::Mode::silent));
    // Must exist before the lookup starts, so that the limit is counted from the held time.
    pelko::testing::FakeClock clock;
    auto collecting = collectRegionNetworkType();
    clock.advance(std::chrono::milliseconds(119));
    // Lets pending events run at 119 ms; without it an early expiry would sit unseen in the queue
    // and the next check would prove nothing.
    drainEvents();
    EXPECT_FALSE(collecting.isReady()) << "gave up before its limit";
    clock.advance(std::chrono::milliseconds(1));
    // 119 + 1 reaches the limit of 120. The 30 seconds only bound how long the test waits for the
    // result to be delivered.
    ASSERT_TRUE(spinUntil([&] { return collecting.isReady(); }, std::chrono::seconds(30)));
    EXPECT_EQ(takeFinished(collecting), u"unknown"_s);
}

TEST_F(RegionSignalsTest, CollectBuildsTheMapInOrder) {
    setRegionNetworkChannel(std::make_shared<ScriptedChannel>(ScriptedChannel::Mode::answer, u"ethernet"_s));
    // The repeated "zh-Hant-TW" and the empty entry drop out and the locale is added last, which
    // leaves three languages. Duplicates are judged by text, so "zh_TW" stays beside "zh-Hant-TW".
    // " tw " is trimmed and raised to "TW", and "x" is no country because it has one letter.
    sources(u"zh_TW"_s, {{u"zh-Hant-TW"_s, u"en-US"_s, u"zh-Hant-TW"_s, u""_s}, u" tw "_s, {u"cn"_s, u"x"_s}, u"us"_s});
    RegionSignalCollector collector;
    const auto j = QCoro::waitFor(collector.collect());
    std::vector<std::string> keys;
    for (const auto &[k, v] : j.items()) keys.push_back(k);
    // Comparing the whole list fixes the order of the keys as well as their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"schema_version", "network_epoch", "network_type", "system_languages",
                                              "system_region", "timezone", "utc_offset_minutes", "sim_countries",
                                              "network_country"}));
    EXPECT_EQ(j["schema_version"], 1);
    EXPECT_EQ(j["network_epoch"], collector.networkEpoch().toStdString());
    EXPECT_EQ(j["network_type"], "ethernet");
    EXPECT_EQ(j["system_languages"], nlohmann::ordered_json({"zh-Hant-TW", "en-US", "zh_TW"}));
    EXPECT_EQ(j["system_region"], "TW");
    EXPECT_EQ(j["timezone"], "Asia/Taipei");
    // Taipei is eight hours ahead of UTC: 8 * 60 = 480.
    EXPECT_EQ(j["utc_offset_minutes"], 480);
    EXPECT_EQ(j["sim_countries"], nlohmann::ordered_json({"CN"}));
    EXPECT_EQ(j["network_country"], "US");
}

TEST_F(RegionSignalsTest, LocaleAloneWhenNoLanguageListAndRegionFromDefaultLocale) {
    setRegionNetworkChannel(std::make_shared<ScriptedChannel>(ScriptedChannel::Mode::none));
    sources(u"en_US"_s, {{}, regionLocaleCountry(u"en-US"_s), {}, {}}, QTimeZone("America/St_Johns"));
    // The temporary collector lives until the end of this expression, and waitFor finishes the
    // task within it. A task kept for later could outlive its collector.
    const auto j = QCoro::waitFor(RegionSignalCollector().collect());
    EXPECT_EQ(j["system_languages"], nlohmann::ordered_json({"en_US"}));
    EXPECT_EQ(j["system_region"], "US");
    EXPECT_EQ(j["network_type"], "unknown");
    // -3:30 or -2:30: whole minutes, never rounded to hours.
    const int offset = j["utc_offset_minutes"];
    // Which of the two holds depends on whether summer time is in force on the day the test runs.
    EXPECT_TRUE(offset == -210 || offset == -150) << offset;
    EXPECT_EQ(j["sim_countries"], nlohmann::ordered_json::array());
    EXPECT_EQ(j["network_country"], "");
}

TEST_F(RegionSignalsTest, RegionFallsBackToLocaleOnlyWithoutARegionEntry) {
    setRegionNetworkChannel(std::make_shared<ScriptedChannel>(ScriptedChannel::Mode::none));
    QStringList many;
    for (int i = 0; i < 12; ++i) many.append(u"l"_s + QString::number(i));
    // Twelve languages plus the locale exceed the cap of eight, and the list is kept from its
    // front. The nullopt means there is no region entry, so "AT" is taken from "de_AT".
    sources(u"de_AT"_s, {many, std::nullopt, {}, {}});
    auto j = QCoro::waitFor(RegionSignalCollector().collect());
    EXPECT_EQ(j["system_region"], "AT");
    EXPECT_EQ(j["system_languages"].size(), 8u);
    EXPECT_EQ(j["system_languages"][0], "l0");

    // An empty entry is an entry: the locale does not stand in for it.
    sources(u"de_AT"_s, {{}, u""_s, {}, {}});
    j = QCoro::waitFor(RegionSignalCollector().collect());
    EXPECT_EQ(j["system_region"], "");
}

TEST(RegionSignalText, CountryAndLocaleCountry) {
    // A country is exactly two ASCII letters after trimming, raised to upper case; anything else
    // gives an empty text.
    const std::pair<const char *, const char *> countries[] = {{" us ", "US"}, {"USA", ""}, {"u1", ""},
                                                               {"", ""},       {"É", ""},   {"gB", "GB"}};
    for (const auto &[in, out] : countries)
        EXPECT_EQ(regionCountry(QString::fromUtf8(in)), QString::fromLatin1(out)) << in;
    // The four-letter script part is passed over: "zh-Hant-TW" gives "TW" and "sr-Latn" nothing.
    // Case is kept here, unlike in regionCountry, so "en-us-x" gives "us".
    const std::pair<const char *, const char *> locales[] = {{"en-US", "US"}, {"zh-Hant-TW", "TW"}, {"zh_CN", "CN"},
                                                             {"fr", ""},      {"sr-Latn", ""},      {"en-us-x", "us"}};
    for (const auto &[in, out] : locales)
        EXPECT_EQ(regionLocaleCountry(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

}  // namespace
