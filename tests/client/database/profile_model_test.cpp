/*
 * Checks the profile types purely as values, with no file, database or network involved. It covers
 * the defaults of a new profile, the JSON form and its failures, equality and hashing, and the
 * parsing of the usage header. The later tests cover naming: how a label is made unique in a list,
 * what name is shown when the label is blank, and how a link between profile and rule gets its
 * key.
 */
#include "models/profile/profile.h"
#include "models/profile/profile_rule_link.h"
#include "models/profile/subscription_info.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// Sets a fixed id, where Profile::normal() generates one, so that expected values can be written
// out.
Profile named(qint64 id, const QString &label) {
    Profile p;
    p.id = id;
    p.label = label;
    return p;
}
Json parse(const char *text) { return Json::parse(text); }
}  // namespace

// The type is not set by hand: with an empty address the profile is of type file, with an address
// it is url.
TEST(Profile, NormalIsARefreshedDailyStandardProfile) {
    const Profile p = Profile::normal();
    EXPECT_NE(p.id, 0);
    EXPECT_TRUE(p.label.isEmpty());
    EXPECT_TRUE(p.url.isEmpty());
    EXPECT_EQ(p.type(), ProfileType::file);
    EXPECT_EQ(p.autoUpdateDuration, 24h);
    EXPECT_TRUE(p.autoUpdate);
    EXPECT_EQ(p.overwriteType, OverwriteType::standard);
    // One falsy result for the whole chain means that all five optional fields are empty.
    EXPECT_FALSE(p.lastUpdateDate || p.order || p.scriptId || p.subscriptionInfo || p.currentGroupName);
    // Two calls in a row must give different ids, since the id is what tells profiles apart in a
    // list.
    EXPECT_NE(Profile::normal().id, p.id);
    EXPECT_EQ(Profile::normal(u"x"_qs, u"https://a.test"_qs).type(), ProfileType::url);
}

TEST(Profile, JsonWritesThirteenKeysInOrderAndReadsBack) {
    Profile p = named(42, u"Home"_qs);
    // The duration is stored in JSON as microseconds: 86,400,000,000 is 24 hours.
    p.autoUpdateDuration = std::chrono::microseconds(86'400'000'000);
    p.selectedMap = OrderedStringMap{{u"g"_qs, u"n"_qs}};
    p.unfoldSet = OrderedStringSet{u"g"_qs};
    p.subscriptionInfo = SubscriptionInfo{1, 2, 3, 4};
    p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const Json j = p.toJson();
    // Keys are gathered in iteration order, so this also fails if the JSON type sorts its keys or
    // the writer changes their order.
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "currentGroupName", "url", "lastUpdateDate",
                                              "autoUpdateDuration", "subscriptionInfo", "autoUpdate", "selectedMap",
                                              "unfoldSet", "overwriteType", "scriptId", "order"}));
    EXPECT_EQ(j["autoUpdateDuration"], 86'400'000'000LL);
    // An unset optional is written as null and not left out, which is why there are always
    // thirteen keys.
    EXPECT_TRUE(j["order"].is_null());
    EXPECT_EQ(j["overwriteType"], "standard");
    EXPECT_EQ(Profile::fromJson(j), p);
}

TEST(Profile, JsonReadingDefaultsAndFailures) {
    // A fractional id is cut, 7.9 to 7, and 1,000,000 microseconds read as one second. Null counts
    // like an absent key and yields the default, and a repeated set entry keeps its first place,
    // so a, b, a becomes a, b.
    const Profile minimal = Profile::fromJson(parse(R"({"id": 7.9, "autoUpdateDuration": 1000000, "label": null,
        "unfoldSet": ["a", "b", "a"], "autoUpdate": null})"));
    EXPECT_EQ(minimal.id, 7);
    EXPECT_EQ(minimal.autoUpdateDuration, 1s);
    EXPECT_TRUE(minimal.label.isEmpty());
    EXPECT_TRUE(minimal.autoUpdate);
    EXPECT_EQ(minimal.unfoldSet.values(), (QList<QString>{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(minimal.overwriteType, OverwriteType::standard);

    // id and autoUpdateDuration are required. The other keys may be absent, but one that is
    // present with a wrong type, an unreadable date or an unknown enum name fails the whole
    // profile instead of falling back to a default.
    const char *bad[] = {
        R"({"autoUpdateDuration": 1})",
        R"({"id": 1})",
        R"({"id": "1", "autoUpdateDuration": 1})",
        R"({"id": 1, "autoUpdateDuration": 1, "lastUpdateDate": "yesterday"})",
        R"({"id": 1, "autoUpdateDuration": 1, "selectedMap": {"g": 1}})",
        R"({"id": 1, "autoUpdateDuration": 1, "unfoldSet": [1]})",
        R"({"id": 1, "autoUpdateDuration": 1, "overwriteType": "magic"})",
    };
    for (const char *text : bad) EXPECT_FALSE(pelko::json::decode<Profile>(parse(text)).value) << text;
}

TEST(Profile, MapsAndSetsCompareByContentNotOrder) {
    Profile a = named(1, u"x"_qs), b = a;
    a.selectedMap = OrderedStringMap{{u"a"_qs, u"1"_qs}, {u"b"_qs, u"2"_qs}};
    b.selectedMap = OrderedStringMap{{u"b"_qs, u"2"_qs}, {u"a"_qs, u"1"_qs}};
    a.unfoldSet = OrderedStringSet{u"p"_qs, u"q"_qs};
    b.unfoldSet = OrderedStringSet{u"q"_qs, u"p"_qs};
    EXPECT_EQ(a, b);
    // Equal values must hash equally, so the hash may not depend on insertion order either.
    EXPECT_EQ(qHash(a), qHash(b));
    // with() returns a changed copy, so the result is assigned back. One differing value, 9
    // against 1, is enough to make the profiles unequal.
    b.selectedMap = b.selectedMap.with(u"a"_qs, u"9"_qs);
    EXPECT_NE(a, b);
}

TEST(SubscriptionInfo, HeaderValues) {
    struct Case {
        std::optional<QString> header;
        SubscriptionInfo expected;
    };
    // Pieces are split at ";" and keys are case-sensitive, so "Upload" is ignored. A value that is
    // no whole number gives 0, the last of two equal keys wins (total=5; total=6 gives 6), and
    // only the text up to a second "=" counts, so download=4=9 gives 4.
    const Case cases[] = {
        {u"upload=12; download=34; total=999; expire=0"_qs, {12, 34, 999, 0}},
        {u"upload=1;download=2"_qs, {1, 2, 0, 0}},
        {std::nullopt, {0, 0, 0, 0}},
        {u"expire="_qs, {0, 0, 0, 0}},
        {u"Upload=5"_qs, {0, 0, 0, 0}},
        {u"total=1.5"_qs, {0, 0, 0, 0}},
        {u"total=5; total=6"_qs, {0, 0, 6, 0}},
        {u"upload=3;"_qs, {3, 0, 0, 0}},  // the empty piece after ";" is skipped
        {u"junk; download=4=9"_qs, {0, 4, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SubscriptionInfoExt::formHString(c.header), c.expected)
            << c.header.value_or(u"<none>"_qs).toStdString();
}

TEST(ProfilesExt, LabelsAreMadeUniqueAgainstOtherProfiles) {
    struct Case {
        QList<QString> others;
        QString incoming;
        QString stored;
    };
    // A clash raises a trailing number or appends (1): with A and A(1) taken, A becomes A(2), and
    // x(9) becomes x(10), not x(9)(1). Comparison is case-sensitive and uses the trimmed label. A
    // blank label is compared by its id, here 99, so it clashes with a profile labelled "99";
    // without a clash it is stored unchanged.
    const Case cases[] = {
        {{u"A"_qs, u"A(1)"_qs}, u"A"_qs, u"A(2)"_qs},
        {{u"x(9)"_qs}, u"x(9)"_qs, u"x(10)"_qs},
        {{u"x(100)"_qs}, u"x(100)"_qs, u"x(101)"_qs},
        {{u"Home"_qs}, u"home"_qs, u"home"_qs},
        {{u"Home"_qs}, u" Home "_qs, u"Home(1)"_qs},
        {{}, u"  "_qs, u"  "_qs},
        {{u"99"_qs}, u""_qs, u"99(1)"_qs},
    };
    for (const auto &c : cases) {
        QList<Profile> list;
        qint64 id = 1;
        for (const QString &label : c.others) list.push_back(named(id++, label));
        const auto [next, stored] = ProfilesExt::copyAndAddProfile(list, named(99, c.incoming));
        EXPECT_EQ(stored.label, c.stored) << c.incoming.toStdString();
        // An id not yet in the list, 99 against ids counted from 1, is appended at the end.
        EXPECT_EQ(next.last(), stored);
    }
}

TEST(ProfilesExt, StoringAKnownIdReplacesInPlaceAndNeverClashesWithItself) {
    const QList<Profile> list{named(1, u"A"_qs), named(2, u"B"_qs), named(3, u"C"_qs)};
    // The entry with the same id is left out of the clash check, otherwise saving profile 2
    // unchanged would rename it to B(1).
    auto [next, stored] = ProfilesExt::copyAndAddProfile(list, named(2, u"B"_qs));
    EXPECT_EQ(stored.label, u"B"_qs);
    EXPECT_EQ(next, list);
    // Profile 2 now takes the label of profile 3 and does clash, giving C(1), but it keeps index 1
    // and the list does not grow.
    std::tie(next, stored) = ProfilesExt::copyAndAddProfile(list, named(2, u"C"_qs));
    EXPECT_EQ(next.at(1).label, u"C(1)"_qs);
    EXPECT_EQ(next.size(), 3);
    EXPECT_EQ(ProfileExtension::realLabel(named(5, u"  "_qs)), u"5"_qs);
    EXPECT_EQ(ProfileExtension::realLabel(named(5, u" W "_qs)), u"W"_qs);
    EXPECT_EQ(ProfilesExt::getProfile(list, 3)->label, u"C"_qs);
    EXPECT_FALSE(ProfilesExt::getProfile(list, 4));
}

// A profile added from a link names itself in the notice: its label, else
// its address's file or host name, never the bare id where a name belongs.
TEST(ProfileExtension, AnAddedProfileIsNamedByLabelThenAddressThenId) {
    struct Case {
        const char *name;
        QString label, url, shown;
    };
    // A label equal to the profile's own id counts as no label. The address then gives the last
    // part of its path without the query, so x.yaml?t=1 shows as x.yaml, and a path without a name
    // gives the host.
    const Case cases[] = {
        {"its label", u" Office "_qs, u"https://example.test/sub/x.yaml"_qs, u"Office"_qs},
        {"the id stood in: the file name", u"391887098677825536"_qs, u"https://example.test/sub/x.yaml?t=1"_qs,
         u"x.yaml"_qs},
        {"blank: the file name", u" "_qs, u"https://example.test/api/subscribe?token=1"_qs, u"subscribe"_qs},
        {"no file name: the host", u"391887098677825536"_qs, u"https://sub.example.test/?token=1"_qs,
         u"sub.example.test"_qs},
        {"no address: the id", QString(), QString(), u"391887098677825536"_qs},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Profile p = named(391887098677825536, k.label);
        p.url = k.url;
        EXPECT_EQ(ProfileExtension::addedName(p), k.shown);
    }
}

// Profile id, rule id and scene are joined by "_", and an absent part leaves no stray separator.
// The fourth field is not part of the key: "a0" changes nothing, so links that differ only there
// share one key.
TEST(ProfileRuleLink, KeyJoinsThePresentParts) {
    EXPECT_EQ(ProfileRuleLinkExt::key({7, 9, RuleScene::added, {}}), u"7_9_added"_qs);
    EXPECT_EQ(ProfileRuleLinkExt::key({std::nullopt, 9, RuleScene::added, {}}), u"9_added"_qs);
    EXPECT_EQ(ProfileRuleLinkExt::key({7, 9, RuleScene::disabled, u"a0"_qs}), u"7_9_disabled"_qs);
    EXPECT_EQ(ProfileRuleLinkExt::key({std::nullopt, 9, std::nullopt, {}}), u"9"_qs);
}
