// The proxy lists' per-row lookups as list-model roles: rows agree with the
// lookup cells, and a change tells the view only the rows it touched.

#include "views/proxies/proxy_rows_model.h"
#include "container_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a visible group whose member types follow from their names: a name starting with G
// becomes a Selector, any other a Vmess. The type is set apart from the group of that name, so G1
// is a Selector as a member of Main although the group G1 is a URLTest.
Group group(const QString &name, GroupType type, QList<QString> members, std::optional<QString> now = std::nullopt,
            std::optional<QString> testUrl = std::nullopt) {
    Group g;
    g.name = name;
    g.type = type;
    g.hidden = false;
    g.now = std::move(now);
    g.testUrl = std::move(testUrl);
    for (const QString &m : members)
        g.all.push_back(Proxy{m, m.startsWith(u"G"_s) ? u"Selector"_s : u"Vmess"_s, std::nullopt});
    return g;
}

// Fills the container first and only then lets the model follow it and pick Main, so the tests
// start from three finished rows: a, b and G1.
struct RowsFixture : ContainerFixture {
    RowsFixture() {
        c().app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{
            group(u"Main"_s, GroupType::Selector, {u"a"_s, u"b"_s, u"G1"_s}, u"a"_s),
            group(u"G1"_s, GroupType::URLTest, {u"c"_s, u"d"_s}, u"c"_s, u"http://g1"_s),
        }));
        c().config.appSettingProvider.update([](AppSettingProps a) {
            a.testUrl = u"http://settings"_s;
            return a;
        });
        // Delays are stored per test URL and name. Main has no URL of its own, so a is measured
        // with the one from the settings, while c counts under the URL of G1.
        c().app.setDelay(u"http://settings"_s, u"a"_s, 100);
        c().app.setDelay(u"http://g1"_s, u"c"_s, 300);
        proxies.follow(c());
        proxies.setGroupName(u"Main"_s);
    }
    ProxyRowsModel proxies;
    // Declared after the model, so it watches from before the rows are filled and is destroyed
    // before the model it points to.
    QAbstractItemModelTester proxiesTester{&proxies};
};

TEST(RowModels, RowsAgreeWithTheLookupCells) {
    RowsFixture f;
    ASSERT_EQ(f.proxies.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const ProxyRow &row = f.proxies.row(i);
        const Proxy proxy{row.name, row.type, std::nullopt};
        // The key names no test URL, which leaves the lookup to find the one that applies to this
        // row.
        EXPECT_EQ(row.delay, f.c().lookups.getDelayProvider.watch(DelayKey{row.name, std::nullopt})->value())
            << row.name.toStdString();
        EXPECT_EQ(row.desc, f.c().lookups.getProxyDescProvider.watch(proxy)->value()) << row.name.toStdString();
    }
    EXPECT_EQ(f.proxies.data(f.proxies.index(0), ProxyRowsModel::roleOf("delay")), QVariant::fromValue(qint64(100)));
    EXPECT_FALSE(f.proxies.data(f.proxies.index(1), ProxyRowsModel::roleOf("delay")).isValid());  // no result
    EXPECT_EQ(f.proxies.row(2).desc, u"Selector(c)"_s);  // a group member shows where it leads
    EXPECT_EQ(f.proxies.row(2).delay, 300);              // measured with the nested group's URL
    EXPECT_TRUE(f.proxies.row(0).selected);
}

TEST(RowModels, ADelayChangeTellsOneRowAndANewMemberListResets) {
    RowsFixture f;
    // The spies start after the fixture has filled the model, so its first reset is not counted.
    QSignalSpy changed(&f.proxies, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&f.proxies, &QAbstractItemModel::modelReset);
    // Row b had no result until now. The model refreshes only when the queue is drained, so each
    // check below follows a drain.
    f.c().app.setDelay(u"http://settings"_s, u"b"_s, 120);
    f.drain();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(f.proxies.row(1).delay, 120);

    // An equal delay: nothing.
    f.c().app.setDelay(u"http://settings"_s, u"b"_s, 120);
    f.drain();
    EXPECT_EQ(changed.size(), 1);

    // Several changes in one turn: one refresh.
    const quint64 refreshes = f.proxies.refreshes();
    f.c().app.setDelay(u"http://settings"_s, u"a"_s, 90);
    f.c().app.setDelay(u"http://settings"_s, u"b"_s, 95);
    f.drain();
    // Two delays were set before a single drain, yet the counter moves by one.
    EXPECT_EQ(f.proxies.refreshes(), refreshes + 1);
    EXPECT_EQ(changed.size(), 2);  // rows 0 and 1 in one run

    // The member list goes from a, b, G1 to a, x, so the model resets instead of reporting changed
    // rows.
    f.c().app.groupsProvider.set(
        makeShared<QList<Group>>(QList<Group>{group(u"Main"_s, GroupType::Selector, {u"a"_s, u"x"_s}, u"a"_s)}));
    f.drain();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(f.proxies.rowCount(), 2);
}

}  // namespace
