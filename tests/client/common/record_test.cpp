/*
 * Pins down what a field list gives a record: text form, JSON in both directions, equality and
 * hash. One sample record covers the kinds of field and is compared both filled and with its
 * defaults, while a second one carries a member marked Unlisted. Broken JSON goes through a
 * parameterised test that compares the complete error message, so a change of wording in the
 * decoder shows up here.
 */
#include "common/record.h"
#include "enum/enums.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A record that uses every kind of field the mechanism supports.
struct Sample {
    // The only required key, which is why {"id": 1} is a complete input in the tests below.
    qint64 id = 0;
    QString label;
    std::optional<QString> note;
    QList<QString> tags;
    QMap<QString, int> counts;
    // Has a default, so an absent key leaves it at normal, whereas the optional level stays empty.
    DnsMode mode = DnsMode::normal;
    std::optional<LogLevel> level;
    pelko::json::Number amount;

// clang-format off
#define SAMPLE_FIELDS(F)                                                                      \
    F(id, "id", Required) F(label, "label", Optional) F(note, "note", Optional)               \
    F(tags, "tags", Optional) F(counts, "counts", Optional) F(mode, "mode", Optional)           \
    F(level, "level", Optional) F(amount, "amount", Optional)
    // clang-format on
    PELKO_RECORD(Sample, SAMPLE_FIELDS)
    PELKO_RECORD_JSON(Sample, SAMPLE_FIELDS)
#undef SAMPLE_FIELDS
};

// A member no part of the mechanism could handle: no text form, hash or JSON.
struct Handle {
    int fd = -1;
    // Equality is the one operation the surrounding record needs from this type.
    bool operator==(const Handle &) const = default;
};

struct WithHandle {
    QString name;
    Handle handle;

// Both macros take the same list, so Unlisted keeps the member out of the text form and the hash
// as well as the JSON.
#define WITH_HANDLE_FIELDS(F) F(name, "name", Required) F(handle, "handle", Unlisted)
    PELKO_RECORD(WithHandle, WITH_HANDLE_FIELDS)
    PELKO_RECORD_JSON(WithHandle, WITH_HANDLE_FIELDS)
#undef WITH_HANDLE_FIELDS
};

Sample full() {
    Sample s;
    // The first whole number a double cannot hold. Passing through a double would turn the final 3
    // into a 2, so this value proves that ids stay integers.
    s.id = 9'007'199'254'740'993LL;  // 2^53 + 1
    s.label = u"Work"_s;
    s.note = u"n"_s;
    s.tags = {u"a"_s, u"b"_s};
    s.counts = {{u"x"_s, 1}};
    s.mode = DnsMode::fakeIp;
    s.level = LogLevel::warning;
    s.amount = 1.5;
    return s;
}

}  // namespace

TEST(Record, TextFormListsFieldsInDeclarationOrder) {
    EXPECT_EQ(full().toString(), u"Sample(id: 9007199254740993, label: Work, note: n, tags: [a, b], counts: {x: 1}, "
                                 u"mode: DnsMode.fakeIp, level: LogLevel.warning, amount: 1.5)"_s);
    EXPECT_EQ(
        Sample{}.toString(),
        u"Sample(id: 0, label: , note: null, tags: [], counts: {}, mode: DnsMode.normal, level: null, amount: 0)"_s);
}

// Enums have two spellings: the text form shows DnsMode.fakeIp, while JSON carries fake-ip.
// Comparing the dumped bytes also fixes the order of the keys, which comparing the decoded record
// could not do.
TEST(Record, JsonRoundTripIsExactAndOrdered) {
    const Sample s = full();
    const Json j = s.toJson();
    EXPECT_EQ(pelko::json::dump(j),
              QByteArray(R"({"id":9007199254740993,"label":"Work","note":"n","tags":["a","b"],"counts":{"x":1},)"
                         R"("mode":"fake-ip","level":"warning","amount":1.5})"));
    EXPECT_EQ(Sample::fromJson(j), s);
    EXPECT_EQ(qHash(Sample::fromJson(j)), qHash(s));
}

TEST(Record, AbsentAndNullReadAlikeAndKeepDefaults) {
    const auto a = Sample::fromJson(Json::parse(R"({"id": 1})"));
    // A null for label or tags is not a type error; it leaves the empty default, just as a missing
    // key does.
    const auto b = Sample::fromJson(Json::parse(R"({"id": 1, "label": null, "note": null, "tags": null})"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.mode, DnsMode::normal);
    EXPECT_FALSE(a.note.has_value());
}

TEST(Record, EqualityAndHashAreDeep) {
    Sample a = full();
    Sample b = full();
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.tags = {u"b"_s, u"a"_s};  // same items, other order
    EXPECT_NE(a, b);
    // Unequal records may share a hash in general. This pair shows that the order of list items
    // enters it.
    EXPECT_NE(qHash(a), qHash(b));
}

TEST(Record, UnlistedMemberCountsForEqualityOnly) {
    const WithHandle a{u"n"_s, Handle{3}};
    const WithHandle b{u"n"_s, Handle{4}};
    EXPECT_NE(a, b);
    // Allowed, since a hash only has to agree for equal values; these two records collide and
    // equality tells them apart.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(a.toString(), u"WithHandle(name: n)"_s);
    EXPECT_EQ(pelko::json::dump(a.toJson()), QByteArray(R"({"name":"n"})"));
    // The 5 could not be read as a Handle, but the key is ignored, so the member keeps its default
    // fd of -1.
    const auto read = WithHandle::fromJson(Json::parse(R"({"name": "m", "handle": 5})"));
    EXPECT_EQ(read, (WithHandle{u"m"_s, Handle{}}));
}

struct RejectCase {
    const char *name;
    const char *json;
    const char *message;
};

class RecordRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(RecordRejects, FailTheWholeRead) {
    const auto &c = GetParam();
    // A failed decode leaves the value empty and puts the reason in error, so one bad field yields
    // no partly filled record.
    const auto decoded = pelko::json::decode<Sample>(Json::parse(c.json));
    EXPECT_FALSE(decoded.value);
    EXPECT_EQ(decoded.error, QString::fromUtf8(c.message)) << c.name;
}

// A fault inside a field is prefixed with its key, but a bad list item names only the list and not
// its position. A wrong type at the top has no prefix, and a null required key reads as missing.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RecordRejects,
    ::testing::Values(
        RejectCase{"missing_required", R"({"label": "x"})", R"(missing required key "id")"},
        RejectCase{"null_required", R"({"id": null})", R"(missing required key "id")"},
        RejectCase{"text_as_number", R"({"id": 1, "label": 5})", "label: type error: expected string, got integer"},
        RejectCase{"list_element", R"({"id": 1, "tags": ["a", 2]})", "tags: type error: expected string, got integer"},
        RejectCase{"map_for_list", R"({"id": 1, "tags": {}})", "tags: type error: expected array, got object"},
        RejectCase{"unknown_enum", R"({"id": 1, "mode": "tun"})",
                   "mode: `tun` is not one of the supported values: normal, fake-ip, redir-host, hosts"},
        RejectCase{"not_an_object", R"([1])", "type error: expected object, got array"}));
