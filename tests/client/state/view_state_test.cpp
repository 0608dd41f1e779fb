// View-state records: equality and hash. Their text forms are in the record
// table (tests/client/models/record_table_test.cpp).

#include "models/state/compute_groups_state.h"
#include "models/state/dashboard_state.h"
#include "models/state/groups_state.h"
#include "models/state/proxy_state.h"
#include "models/state/selected_proxy_state.h"
#include "models/state/tray_state.h"
#include "models/state/vm.h"

#include <gtest/gtest.h>

namespace {

// Compares view-state records built separately or copied and then changed. Lists count their
// order, sets do not, and maps are compared down to their values. Several tests also require equal
// records to hash alike, which hashed containers rely on. group() builds a new Group at each call,
// so equality between groups rests on content.
Group group(const char *name) {
    Group g;
    g.name = QString::fromUtf8(name);
    g.all = {Proxy{QStringLiteral("n1"), QStringLiteral("Shadowsocks"), std::nullopt}};
    return g;
}

TEST(ViewState, ProxyStateBypassOrderCounts) {
    const ProxyState a{true, true, {QStringLiteral("a"), QStringLiteral("b")}, 7890};
    const ProxyState b{true, true, {QStringLiteral("b"), QStringLiteral("a")}, 7890};
    const ProxyState c{true, true, QList<QString>{QStringLiteral("a"), QStringLiteral("b")}, 7890};
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(qHash(a), qHash(c));
}

TEST(ViewState, UnfoldSetComparesAsASet) {
    const ProxiesListState a{
        {group("G")}, StringSet{QStringLiteral("x"), QStringLiteral("y")}, ProxyCardType::expand, 2};
    // The same two names inserted the other way round; neither equality nor the hash may depend on
    // that.
    const ProxiesListState b{
        {group("G")}, StringSet{QStringLiteral("y"), QStringLiteral("x")}, ProxyCardType::expand, 2};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(ViewState, GroupsStateComparesByContent) {
    const GroupsState a{{group("A"), group("B")}};
    const GroupsState b{QList<Group>{group("A"), group("B")}};
    const GroupsState reversed{{group("B"), group("A")}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, reversed);
}

TEST(ViewState, TrayStateSeesOneChangedSelection) {
    TrayState a;
    a.groups = {group("Main")};
    a.selectedMap = {{QStringLiteral("Main"), QStringLiteral("n1")}};
    TrayState b = a;
    EXPECT_EQ(a, b);
    // b is a copy, so a still holds n1 and this one entry is the whole difference.
    b.selectedMap[QStringLiteral("Main")] = QStringLiteral("n2");
    EXPECT_NE(a, b);
}

TEST(ViewState, TabStateNoneDiffersFromEmpty) {
    ProxiesTabState a;
    ProxiesTabState b;
    // Even a null QString counts as a value once assigned, so b differs from a, where the name was
    // left unset.
    b.currentGroupName = QString();
    EXPECT_NE(a, b);
}

TEST(ViewState, TuplesCompareDeeplyAndNameTheirTypes) {
    const VM2<bool, QList<QString>> a{true, {QStringLiteral("x")}};
    const VM2<bool, QList<QString>> b{true, QList<QString>{QStringLiteral("x")}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.recordHash(0), b.recordHash(0));
    // The list type's name in the expected text comes from vmTypeName, so the layout and the
    // values are fixed here but not the spelling of that type.
    EXPECT_EQ(a.toString(),
              QStringLiteral("VM2<bool, QList<QString>>(a: true, b: [x])")
                  .replace(QStringLiteral("QList<QString>"), pelko::record::vmTypeName<QList<QString>>()));
    // The extra parentheses keep the macro from splitting its argument at the commas between the
    // template arguments and inside the braces.
    EXPECT_TRUE((VM3<Mode, qint64, bool>{Mode::global, 7890, true}.toString().startsWith(u"VM3<")));
    // Other type arguments make another type: comparing them does not compile,
    // so they can never be equal.
    static_assert(!std::is_same_v<VM2<bool, QList<QString>>, VM2<bool, QList<qint64>>>);
}

}  // namespace

namespace {
TEST(TaskInputs, ComputeGroupsStateComparesDeeply) {
    ComputeGroupsState a;
    a.proxiesData.all = {QStringLiteral("G")};
    a.delayMap[QStringLiteral("u")][QStringLiteral("n")] = 5;
    a.selectedMap[QStringLiteral("G")] = QStringLiteral("n");
    ComputeGroupsState b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The change from 5 to 6 lies two maps deep, so a comparison that stopped at the outer keys
    // would miss it.
    b.delayMap[QStringLiteral("u")][QStringLiteral("n")] = 6;
    EXPECT_NE(a, b);
}
}  // namespace
