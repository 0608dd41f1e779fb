/*
 * Tests the ordering keys that Indexing::generateKeyBetween makes: strings whose plain sort order
 * is the order of the items. Fixed tables, run through between and failure, pin exact keys and
 * exact error messages. Two further tests cover the outermost keys and check by long runs that
 * each new key sorts strictly inside its gap.
 */
#include "common/indexing/indexing.h"

#include <gtest/gtest.h>

#include <QList>
#include <QRandomGenerator>

#include <optional>

namespace {

// A null pointer means an open end, which is different from a key that is present but malformed.
std::optional<QString> key(const char *k) {
    if (k == nullptr) return std::nullopt;
    return QString::fromLatin1(k);
}

QString between(const char *a, const char *b) {
    const auto k = Indexing::instance().generateKeyBetween(key(a), key(b));
    return k.value_or(QStringLiteral("<none>"));
}

// An accepted pair gives "<no error>", so a missing exception shows up as an ordinary text
// mismatch.
QString failure(const char *a, const char *b) {
    try {
        (void)Indexing::instance().generateKeyBetween(key(a), key(b));
    } catch (const OrderKeyError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A null bound is open on that side. The expected text is a key in GoldenKeys and an error message
// in the malformed-key test.
struct Case {
    const char *a;
    const char *b;
    const char *expected;
};

}  // namespace

// Keys made by other installs arrive in backups: these must match exactly.
TEST(Indexing, GoldenKeys) {
    // Digits sort 0-9, A-Z, a-z, so V is 31 of 62. Between "a0V" and "a1" the midpoint of 31 and
    // 62 rounds up to 47, which is l.
    const Case cases[] = {
        {nullptr, nullptr, "a0"},
        {"a0", nullptr, "a1"},
        {"a1", nullptr, "a2"},
        {nullptr, "a0", "Zz"},
        {nullptr, "Zz", "Zy"},
        {"a0", "a1", "a0V"},
        {"a1", "a2", "a1V"},
        {"a5", "a6", "a5V"},
        {"a0V", "a1", "a0l"},
        {"a0", "a0V", "a0G"},
        {"a0", "a0G", "a08"},
        {"Zz", "a0", "ZzV"},
        {"a0V", nullptr, "a1"},
        {"az", nullptr, "b00"},
        {"bzz", nullptr, "c000"},
        {"Zy", nullptr, "Zz"},
        {"a0", "b00", "a1"},
        // Carries and borrows across heads, and the fraction paths.
        {nullptr, "b00", "az"},
        {"Yzz", nullptr, "Z0"},
        {nullptr, "Y00", "Xzzz"},
        {"a0", "a01", "a00V"},
        {nullptr, "a0V", "a0"},
        {"a1", "a1001", "a1000V"},
    };
    // Open ends are printed as "-", because a null char pointer must not be streamed.
    for (const auto &c : cases)
        EXPECT_EQ(between(c.a, c.b), QString::fromLatin1(c.expected))
            << (c.a ? c.a : "-") << " .. " << (c.b ? c.b : "-");
}

TEST(Indexing, MalformedKeysAndWrongOrderFailWithTheirMessage) {
    // "a00" and "a10" are an integer part of two characters followed by a fraction that ends in 0,
    // which is refused.
    const Case cases[] = {
        {"a0", "a0", "Second order key must be greater than the first: a0, a0"},
        {"a1", "a0", "Second order key must be greater than the first: a1, a0"},
        {"a00", nullptr, "Invalid order key: a00"},
        {"a", nullptr, "Invalid order key: a"},
        {nullptr, "1a", "Invalid order key head: 1"},
        {"a10", nullptr, "Invalid order key: a10"},
        {"A00000000000000000000000000", nullptr, "Invalid order key: A00000000000000000000000000"},
        {"a!", nullptr, "Invalid order key: a!"},
        {"", nullptr, "Invalid order key: "},
    };
    for (const auto &c : cases) EXPECT_EQ(failure(c.a, c.b), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(Indexing, TheEndsOfTheKeySpace) {
    // The head letter sets the length: z is followed by 26 digits.
    const QString largest = QStringLiteral("z") + QString(26, u'z');
    // Nothing above the largest integer part: a fraction instead.
    EXPECT_EQ(Indexing::instance().generateKeyBetween(largest, std::nullopt), largest + u'V');
    // Nothing below the smallest integer part but a fraction of it.
    const QString smallest = QStringLiteral("A") + QString(26, u'0');
    // No digit lies between 0 and 1, so the 0 is kept and the midpoint V goes one place further.
    EXPECT_EQ(Indexing::instance().generateKeyBetween(std::nullopt, smallest + u'1'), smallest + QStringLiteral("0V"));
}

// Whatever two keys are given, the new one sorts strictly between them.
TEST(Indexing, KeysMadeBetweenAnyTwoKeysSortBetweenThem) {
    auto &ix = Indexing::instance();
    // The fixed seed repeats the same insertions on every run.
    QRandomGenerator rng(20261214);
    QList<QString> keys{QStringLiteral("a0")};
    for (int step = 0; step < 3000; ++step) {
        // The bound is exclusive, hence the +1: position 0 is before the first key, size() is
        // after the last.
        const qsizetype pos = rng.bounded(qsizetype(keys.size() + 1));
        const std::optional<QString> lower = pos > 0 ? std::optional(keys.at(pos - 1)) : std::nullopt;
        const std::optional<QString> upper = pos < keys.size() ? std::optional(keys.at(pos)) : std::nullopt;
        const auto k = ix.generateKeyBetween(lower, upper);
        ASSERT_TRUE(k.has_value());
        if (lower) {
            ASSERT_LT(*lower, *k) << lower->toStdString() << " " << k->toStdString();
        }
        if (upper) {
            ASSERT_LT(*k, *upper) << k->toStdString() << " " << upper->toStdString();
        }
        // A key ending in 0 could be refused when a later step uses it as a bound.
        ASSERT_NE(k->back(), u'0');
        // Inserting at pos keeps the list sorted, so the next step again picks true neighbours.
        keys.insert(pos, *k);
    }
    // Runs at the edges: a long climb and a long descent stay ordered.
    std::optional<QString> top = QStringLiteral("a0");
    std::optional<QString> bottom = top;
    // 5000 steps cross two head changes each way: the climb reaches "b00" at step 62 and "c000" at
    // step 3906.
    for (int i = 0; i < 5000; ++i) {
        const auto up = ix.generateKeyBetween(top, std::nullopt);
        const auto down = ix.generateKeyBetween(std::nullopt, bottom);
        ASSERT_TRUE(up && down);
        ASSERT_LT(*top, *up);
        ASSERT_LT(*down, *bottom);
        top = up;
        bottom = down;
    }
}
