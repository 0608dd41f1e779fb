/*
 * Pins down the exact texts and rules the client shares with its gateway and keeps on disk. The
 * signer tests rebuild the signed text by hand and compare hashes; the decision tests feed JSON to
 * the parser and look at what is corrected, dropped or refused. The store tests write through one
 * object and read back, under a held clock where age matters and through a second object where the
 * file itself is in question.
 */
#include "common/antiblock/crypto.h"
#include "common/antiblock/region_access.h"
#include "common/antiblock/signer.h"
#include "platform/preferences_store.h"
#include "support/gcc_string_warnings.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(GatewaySigner, CanonicalTextAndSignature) {
    const QByteArray body = R"({"a":1})";
    const QString c = GatewaySigner::canonical(body, u"n0"_s, u"/api/v1/login"_s, u"1700"_s, u"0"_s);
    // The arguments come as "n0", path, "1700", "0", but the text puts the path and "1700" ahead
    // of "n0". The order of these lines is part of the signature.
    EXPECT_EQ(c, u"1\nPOST\n/api/v1/login\n1700\nn0\n0\n"_s + GatewayCrypto::sha256Hex(body));
    const QString s = GatewaySigner::sign(body, "k", u"n0"_s, u"/api/v1/login"_s, u"1700"_s, u"0"_s);
    EXPECT_EQ(s, GatewayCrypto::hmacHex("k", c.toUtf8()));
    // Bodies that differ only in white space sign differently.
    EXPECT_NE(s, GatewaySigner::sign(R"({"a": 1})", "k", u"n0"_s, u"/api/v1/login"_s, u"1700"_s, u"0"_s));
    const QString nonce = GatewaySigner::newNonce();
    EXPECT_EQ(nonce.size(), 32);
    EXPECT_NE(nonce, GatewaySigner::newNonce());
}

TEST(GatewaySigner, VerifiesAnswersExactly) {
    const QString body = u"{\"code\":0}"_s;
    // The signed text of an answer has three lines: "1", the "42" and the hash of the body. It is
    // built here without the signer, so a change of format shows.
    const QString good = GatewayCrypto::hmacHex("k", (u"1\n42\n"_s + GatewayCrypto::sha256Hex(body.toUtf8())).toUtf8());
    EXPECT_TRUE(GatewaySigner::verifyResponse(body, "k", u"42"_s, good));
    // Hex digits are compared as text, so the same value in upper case is refused.
    EXPECT_FALSE(GatewaySigner::verifyResponse(body, "k", u"42"_s, good.toUpper()));
    EXPECT_FALSE(GatewaySigner::verifyResponse(body, "k", u"43"_s, good));
    EXPECT_FALSE(GatewaySigner::verifyResponse(body, "other", u"42"_s, good));
    EXPECT_FALSE(GatewaySigner::verifyResponse(body + u' ', "k", u"42"_s, good));
    EXPECT_EQ(AppSecret::bytes().size(), 32);
}

TEST(RegionAccessDecision, ParsesAndNormalises) {
    // An empty optional means the decision was refused as a whole.
    const auto parse = [](const char *text) {
        return RegionAccessDecision::tryParse(nlohmann::ordered_json::parse(text));
    };
    // The recheck time is held between 60 and 86400 seconds: 5 becomes 60 and 100000 becomes
    // 86400. A number written as text is accepted too.
    EXPECT_EQ(parse(R"({"verdict":"deny","recheck_after_s":5})")->recheckAfterS, 60);
    EXPECT_EQ(parse(R"({"verdict":"deny","recheck_after_s":100000})")->recheckAfterS, 86400);
    EXPECT_EQ(parse(R"({"verdict":"deny","recheck_after_s":"120"})")->recheckAfterS, 120);
    // The verdict must match in case, while a country is raised to upper case and an unknown
    // source is replaced by "unknown". Only the first of these refuses the decision.
    EXPECT_FALSE(parse(R"({"verdict":"Deny"})"));
    EXPECT_FALSE(parse(R"([1])"));
    EXPECT_EQ(parse(R"({"verdict":"allow","observed_country":"us"})")->observedCountry, u"US"_s);
    EXPECT_EQ(parse(R"({"verdict":"allow","observed_country":"usa"})")->observedCountry, u""_s);
    EXPECT_EQ(parse(R"({"verdict":"allow","source":"elsewhere","risk_level":"extreme"})")->source, u"unknown"_s);
    EXPECT_FALSE(parse(R"({"verdict":"allow","evidence":"x"})"));
    // Twenty-two entries go in: one of 129 characters, then e0 to e20. The long one is dropped
    // without using up a place, and the rest is cut to twenty.
    nlohmann::ordered_json many = {{"verdict", "deny"}, {"evidence", nlohmann::ordered_json::array()}};
    many["evidence"].push_back(std::string(129, 'x'));
    PELKO_FALSE_STRING_WARNINGS_OFF  // GCC 12, see the header
        for (int i = 0; i < 21; ++i) many["evidence"]
            .push_back("e" + std::to_string(i));
    PELKO_FALSE_STRING_WARNINGS_ON
    const auto d = RegionAccessDecision::tryParse(many);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->evidence.size(), 20);
    EXPECT_EQ(d->evidence.first(), u"e0"_s);
    // The thirty characters end inside the second key, enough to fix the order in which the keys
    // are written.
    EXPECT_EQ(d->toJson().dump().substr(0, 30), R"({"verdict":"deny","observed_co)");
}

TEST(RegionAccessStore, ValidOnlyForItsEpochAndUntilRecheck) {
    // Holds the time still, so the decision is stamped and loaded at the same instant.
    pelko::testing::FakeClock clock;
    pelko::testing::TempDir dir;
    PreferencesStore prefs(QString::fromStdString((dir.path() / "p.json").string()));
    RegionAccessStore store(prefs);
    RegionAccessDecision d;
    d.verdict = u"deny"_s;
    d.checkedAtMs = clock.now().toMSecsSinceEpoch();
    d.recheckAfterS = 60;
    ASSERT_TRUE(store.save(u"e1"_s, d));
    EXPECT_EQ(store.load(u"e1"_s), d);
    EXPECT_FALSE(store.load(u"e2"_s));
    // One second past the 60 the decision allows.
    clock.advance(std::chrono::seconds(61));
    EXPECT_FALSE(store.load(u"e1"_s));
    // A stamp ahead of the clock is refused; otherwise such a decision would stay valid longer
    // than its recheck time.
    d.checkedAtMs = clock.now().toMSecsSinceEpoch() + 10'000;  // in the future
    store.save(u"e1"_s, d);
    EXPECT_FALSE(store.load(u"e1"_s));

    const QString a = RegionSignalCollector::newEpoch();
    EXPECT_EQ(a.size(), 24);
    EXPECT_NE(a, RegionSignalCollector::newEpoch());
}

TEST(PreferencesStore, TypedValuesAtomicPrivateAndUnavailableWhenDamaged) {
    pelko::testing::TempDir dir;
    // The folder "sub" does not exist yet, so the store has to create it.
    const QString path = QString::fromStdString((dir.path() / "sub" / "shared_preferences.json").string());
    {
        // The block ends this store before the next one opens, so the values below come from the
        // file and not from memory.
        PreferencesStore prefs(path);
        ASSERT_TRUE(prefs.available());
        ASSERT_TRUE(prefs.setString(u"s"_s, u"ü"_s));
        // This is 2^53 + 1, the first whole number a double cannot hold. Stored as a double it
        // would come back one smaller.
        ASSERT_TRUE(prefs.setInt(u"i"_s, 9007199254740993LL));
        ASSERT_TRUE(prefs.setBool(u"b"_s, true));
        ASSERT_TRUE(prefs.setDouble(u"d"_s, 1.5));
        ASSERT_TRUE(prefs.setStringList(u"l"_s, {u"a"_s, u"b"_s}));
        // Removing a key that is not there counts as success.
        ASSERT_TRUE(prefs.remove(u"missing"_s));
    }
    PreferencesStore again(path);
    EXPECT_EQ(again.getString(u"s"_s), u"ü"_s);
    EXPECT_EQ(again.getInt(u"i"_s), 9007199254740993LL);
    EXPECT_EQ(again.getBool(u"b"_s), true);
    EXPECT_EQ(again.getDouble(u"d"_s), 1.5);
    EXPECT_EQ(again.getStringList(u"l"_s), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(again.getInt(u"s"_s), std::nullopt);  // wrong type reads as absent
    ASSERT_TRUE(again.remove(u"s"_s));
    EXPECT_FALSE(again.contains(u"s"_s));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Valid JSON, but an array where the store needs an object, so the file counts as damaged and
    // writes are refused.
    f.write("[1,2]");
    f.close();
    PreferencesStore damaged(path);
    EXPECT_FALSE(damaged.available());
    EXPECT_FALSE(damaged.setString(u"x"_s, u"y"_s));
    EXPECT_EQ(damaged.getString(u"x"_s), std::nullopt);
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("[1,2]"));  // never overwritten
}

}  // namespace
