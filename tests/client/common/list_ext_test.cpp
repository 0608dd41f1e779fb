/*
 * Checks the list, range, map and set helpers, and the converters that turn ordered collections
 * and subscription info into JSON text and back. Many of the tests walk a local table of cases
 * through one helper and compare whole results, so the expected values also fix the order of items
 * and the behaviour at the edges. Helpers that change their argument get a copy made for the case.
 * The converters are checked in both directions, with malformed input expected to come back as an
 * error result.
 */
#include "models/column_converters.h"
#include "common/list_ext.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QMap>
#include <QSet>

#include <optional>
#include <ranges>

using namespace Qt::StringLiterals;

TEST(ListExt, TruncateBatchFillSeparated) {
    QList<int> l{1, 2, 3, 4, 5};
    // Items are dropped from the front: five items cut to 3 leave the last three, 3, 4 and 5.
    ListExt::truncate(l, 3);
    EXPECT_EQ(l, (QList<int>{3, 4, 5}));
    // A limit of 0 leaves the list as it is instead of emptying it.
    ListExt::truncate(l, 0);
    EXPECT_EQ(l.size(), 3);
    EXPECT_EQ(ListExt::safeLast(QList<int>{}, 9), 9);
    EXPECT_EQ(ListExt::batch(QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}, 4),
              (QList<QList<int>>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9}}));
    // The producer receives the index of the slot it fills. The 1 already sits at index 0, so
    // slots 1 and 2 become -1 and -2.
    EXPECT_EQ(ListExt::fill(QList<int>{1}, 3, [](qsizetype i) { return int(-i); }), (QList<int>{1, -1, -2}));
    // A target shorter than the list cuts the tail, so the result has exactly the requested length
    // either way.
    EXPECT_EQ(ListExt::fill(QList<int>{1, 2, 3}, 2, [](qsizetype) { return 0; }), (QList<int>{1, 2}));
    EXPECT_EQ(ListExt::separated(QList<int>{1, 2, 3}, 0), (QList<int>{1, 0, 2, 0, 3}));
    EXPECT_TRUE(ListExt::separated(QList<int>{}, 0).isEmpty());
}

TEST(DoubleListExt, FindInterval) {
    const QList<double> l{1.0, 2.0, 4.0};
    // The result is the index of the last entry not above x, and -1 when x lies before the first.
    // 3.9 falls between 2.0 and 4.0 and gives 1, while 4.0 itself already gives 2.
    const std::vector<std::pair<double, qsizetype>> cases = {{0.5, -1}, {1.0, 0}, {1.5, 0}, {2.0, 1},
                                                             {3.9, 1},  {4.0, 2}, {9.0, 2}};
    for (const auto &[x, i] : cases) EXPECT_EQ(DoubleListExt::findInterval(l, x), i) << x;
    EXPECT_EQ(DoubleListExt::findInterval({}, 1.0), -1);
}

template <class Range>
QList<QList<int>> collect(Range &&chunks) {
    // Copies each chunk out, so the result can be compared after the range is gone.
    QList<QList<int>> out;
    for (const QList<int> &chunk : chunks) out.push_back(chunk);
    return out;
}

TEST(IterableExt, ChunksOfConsecutiveItems) {
    struct Case {
        QList<int> items;
        qsizetype size;
        QList<QList<int>> chunks;
    };
    // A size larger than the list gives one short chunk, and a size of 0 gives no chunks even
    // though items are there.
    const Case cases[] = {
        {{}, 3, {}},
        {{1, 2, 3, 4, 5, 6, 7}, 3, {{1, 2, 3}, {4, 5, 6}, {7}}},
        {{1, 2, 3, 4, 5, 6}, 3, {{1, 2, 3}, {4, 5, 6}}},
        {{1, 2}, 5, {{1, 2}}},
        {{1, 2}, 1, {{1}, {2}}},
        {{1, 2}, 0, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(collect(IterableExt::chunks(c.items, c.size)), c.chunks) << c.items.size() << " by " << c.size;
    }
    // A temporary source lives as long as the chunks do.
    EXPECT_EQ(collect(IterableExt::chunks(QList<int>{1, 2, 3}, 2)), (QList<QList<int>>{{1, 2}, {3}}));
}

TEST(IterableExt, ChunksReadTheSourceOnlyAsFarAsTaken) {
    int reads = 0;
    // The transform runs its lambda each time an item is read, so the counter also shows an item
    // read twice.
    auto counted = std::views::iota(0, 1000) | std::views::transform([&reads](int i) {
                       ++reads;
                       return i;
                   });
    QList<QList<int>> taken;
    for (const QList<int> &chunk : IterableExt::chunks(counted, 3)) {
        taken.push_back(chunk);
        if (taken.size() == 2) break;
    }
    EXPECT_EQ(taken, (QList<QList<int>>{{0, 1, 2}, {3, 4, 5}}));
    // Two chunks of three cost six reads. A seventh would mean the range looked ahead into a chunk
    // nobody asked for.
    EXPECT_EQ(reads, 6);
}

TEST(MapExt, UpdateCacheValueProducesOnlyWhatIsMissing) {
    using Cache = QHash<QString, std::optional<double>>;
    struct Case {
        const char *name;
        Cache before;
        double produced;
        double result;
        int calls;
    };
    // An entry that holds an empty optional counts as missing: the producer runs once and its 2.5
    // replaces the empty value.
    const Case cases[] = {
        {"absent", {}, 2.5, 2.5, 1},
        {"held", {{u"k"_s, 1.0}}, 2.5, 1.0, 0},
        {"held as none", {{u"k"_s, std::nullopt}}, 2.5, 2.5, 1},
    };
    for (const Case &c : cases) {
        Cache cache = c.before;
        int calls = 0;
        const auto value = MapExt::updateCacheValue(cache, u"k"_s, [&] {
            ++calls;
            return c.produced;
        });
        EXPECT_EQ(value, c.result) << c.name;
        EXPECT_EQ(cache.value(u"k"_s), c.result) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }

    // A plain value, zero included, is a held value; the producer may use the map.
    QMap<QString, int> plain{{u"zero"_s, 0}};
    EXPECT_EQ(MapExt::updateCacheValue(plain, u"zero"_s, [] { return 9; }), 0);
    // The map holds only "zero" while the producer runs, so the result is 1 + 1 = 2. Inserting a
    // slot for "sum" before calling the producer would make it 3.
    EXPECT_EQ(MapExt::updateCacheValue(plain, u"sum"_s, [&plain] { return int(plain.size()) + 1; }), 2);
    EXPECT_EQ(plain, (QMap<QString, int>{{u"zero"_s, 0}, {u"sum"_s, 2}}));
}

TEST(SetExt, AddOrRemoveTogglesMembership) {
    struct Case {
        QSet<QString> before;
        QString value;
        QSet<QString> after;
    };
    const Case cases[] = {
        {{}, u"a"_s, {u"a"_s}},
        {{u"a"_s}, u"a"_s, {}},
        {{u"a"_s, u"b"_s}, u"b"_s, {u"a"_s}},
        {{u"a"_s}, u"b"_s, {u"a"_s, u"b"_s}},
    };
    for (const Case &c : cases) {
        QSet<QString> set = c.before;
        SetExt::addOrRemove(set, c.value);
        EXPECT_EQ(set, c.after) << c.value.toStdString();
    }
}

TEST(ColumnConverters, SetsAndMapsKeepInsertionOrder) {
    EXPECT_EQ(StringSetConverter::toSql({u"b"_s, u"a"_s}), uR"(["b","a"])"_s);
    // The repeated "b" is dropped and the first one keeps its place.
    EXPECT_EQ(*StringSetConverter::fromSql(uR"(["b","a","b"])"_s), (QList<QString>{u"b"_s, u"a"_s}));
    // Well-formed JSON with a number among the items is refused just like text that is not JSON.
    EXPECT_TRUE(StringSetConverter::fromSql(u"[1]"_s).isError());
    EXPECT_TRUE(StringSetConverter::fromSql(u"not json"_s).isError());
    // A list of pairs, because a QMap would sort by key and put Auto before Proxy.
    const QList<std::pair<QString, QString>> map{{u"Proxy"_s, u"hk"_s}, {u"Auto"_s, u"jp"_s}};
    EXPECT_EQ(StringMapConverter::toSql(map), uR"({"Proxy":"hk","Auto":"jp"})"_s);
    EXPECT_EQ(*StringMapConverter::fromSql(StringMapConverter::toSql(map)), map);
    EXPECT_TRUE(StringMapConverter::fromSql(uR"({"a":1})"_s).isError());
}

TEST(ColumnConverters, SubscriptionInfoKeepsNoneAsNullAndRoundTrips) {
    EXPECT_EQ(SubscriptionInfoConverter::toSql(std::nullopt), std::nullopt);
    // The outer dereference unwraps the conversion result, so a null column is a successful read
    // that holds no info.
    EXPECT_EQ(*SubscriptionInfoConverter::fromSql(std::nullopt), std::nullopt);
    SubscriptionInfo info;
    info.upload = 1;
    // Too large for 32 bits, so a narrowed number would show up in the text below.
    info.download = 5'000'000'000;
    info.total = 107'374'182'400;
    info.expire = 1'767'225'600;
    const auto column = SubscriptionInfoConverter::toSql(info);
    // Stops the test here on an empty column, before it is dereferenced.
    ASSERT_TRUE(column.has_value());
    EXPECT_EQ(*column, uR"({"upload":1,"download":5000000000,"total":107374182400,"expire":1767225600})"_s);
    EXPECT_EQ(*SubscriptionInfoConverter::fromSql(column), std::optional<SubscriptionInfo>(info));
    EXPECT_TRUE(SubscriptionInfoConverter::fromSql(u"[]"_s).isError());
    // A number written as text is an error and is not converted.
    EXPECT_TRUE(SubscriptionInfoConverter::fromSql(uR"({"upload":"1"})"_s).isError());
}
