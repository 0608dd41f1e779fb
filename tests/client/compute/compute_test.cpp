// Group computations on small group fixtures.

#include "models/compute.h"
#include "models/locked_node.h"
#include "models/common/group_ext.h"

#include <gtest/gtest.h>

namespace {

Proxy node(const char *name, const char *type = "Shadowsocks") {
    return Proxy{QString::fromUtf8(name), QString::fromUtf8(type), std::nullopt};
}

Group group(const char *name, GroupType type, QList<Proxy> all, std::optional<QString> now = {},
            std::optional<QString> testUrl = {}) {
    Group g;
    g.name = QString::fromUtf8(name);
    g.type = type;
    g.all = std::move(all);
    g.now = std::move(now);
    g.testUrl = std::move(testUrl);
    return g;
}

QStringList names(const Group &g) {
    QStringList out;
    for (const auto &p : g.all) out << p.name;
    return out;
}

const QString kUrl = QStringLiteral("http://t/generate_204");

TEST(ComputeSort, DelayOrderMeasuredThenNoneThenFailed) {
    const QList<Group> groups{group("G", GroupType::Selector, {node("a"), node("b"), node("c"), node("d"), node("e")})};
    DelayMap delays;
    delays[kUrl] = {{QStringLiteral("a"), 120},
                    {QStringLiteral("b"), 0},
                    {QStringLiteral("c"), -1},
                    {QStringLiteral("d"), 80},
                    {QStringLiteral("x"), std::nullopt}};
    const auto sorted = computeSort(groups, ProxiesSortType::delay, delays, {}, kUrl);
    const QStringList order = names(sorted[0]);
    ASSERT_EQ(order.size(), 5);
    EXPECT_EQ(order.mid(0, 2), (QStringList{QStringLiteral("d"), QStringLiteral("a")}));
    EXPECT_TRUE(QSet<QString>(order.begin() + 2, order.begin() + 4) ==
                (QSet<QString>{QStringLiteral("b"), QStringLiteral("e")}));
    EXPECT_EQ(order[4], QStringLiteral("c"));
    // Nothing but the members' order changes, and the input is untouched.
    EXPECT_EQ(sorted[0].name, groups[0].name);
    EXPECT_EQ(names(groups[0]).first(), QStringLiteral("a"));
}

TEST(ComputeSort, FailedTestsSmallerFirstAndGroupsBeforeNodes) {
    EXPECT_LT(DelayStateExt::compareTo({-5, false}, {-1, false}), 0);
    EXPECT_LT(DelayStateExt::compareTo({80, false}, {120, true}), 0);
    EXPECT_LT(DelayStateExt::compareTo({0, false}, {-1, true}), 0);
    EXPECT_LT(DelayStateExt::compareTo({50, true}, {50, false}), 0);
    EXPECT_EQ(DelayStateExt::compareTo({50, true}, {50, true}), 0);
}

TEST(ComputeSort, NameOrderByCodeUnits) {
    const QList<Group> groups{group("G", GroupType::Selector, {node("node9"), node("b"), node("node10"), node("B")})};
    const auto sorted = computeSort(groups, ProxiesSortType::name, {}, {}, kUrl);
    EXPECT_EQ(names(sorted[0]), (QStringList{QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("node10"),
                                             QStringLiteral("node9")}));
    EXPECT_EQ(names(computeSort(groups, ProxiesSortType::none, {}, {}, kUrl)[0]), names(groups[0]));
}

TEST(ComputeSort, NestedGroupTakesDelayOfItsEndNodeUnderItsTestUrl) {
    const QString u = QStringLiteral("http://u/204");
    const QList<Group> groups{
        group("Main", GroupType::Selector, {node("A", "Selector"), node("n1")}),
        group("A", GroupType::Selector, {node("B", "URLTest")}),
        group("B", GroupType::URLTest, {node("N"), node("n1")}, QStringLiteral("N"), u),
    };
    const SelectedMap selected{{QStringLiteral("A"), QStringLiteral("B")}};
    const auto state = computeRealSelectedProxyState(QStringLiteral("A"), groups, selected);
    EXPECT_EQ(state, (SelectedProxyState{QStringLiteral("N"), true, u}));

    DelayMap delays;
    delays[u] = {{QStringLiteral("N"), 40}};
    delays[kUrl] = {{QStringLiteral("n1"), 90}, {QStringLiteral("N"), 999}};
    EXPECT_EQ(computeProxyDelayState(QStringLiteral("A"), kUrl, groups, selected, delays), (DelayState{40, true}));
    const auto sorted = computeSort(groups, ProxiesSortType::delay, delays, selected, kUrl);
    EXPECT_EQ(names(sorted[0]), (QStringList{QStringLiteral("A"), QStringLiteral("n1")}));
}

TEST(Resolution, PlainEmptyAndUnselectedNames) {
    const QList<Group> groups{group("S", GroupType::Selector, {node("x")}),
                              group("U", GroupType::URLTest, {node("y")}, QString())};
    EXPECT_EQ(computeRealSelectedProxyState(QStringLiteral("x"), groups, {}),
              (SelectedProxyState{QStringLiteral("x"), true, std::nullopt}));
    EXPECT_EQ(computeRealSelectedProxyState(QString(), groups, {}),
              (SelectedProxyState{QString(), false, std::nullopt}));
    // No stored choice and no engine pick: the walk stops at the group itself.
    EXPECT_EQ(computeRealSelectedProxyState(QStringLiteral("S"), groups, {}).proxyName, QStringLiteral("S"));
    // A URLTest group with an empty pick follows the stored choice.
    EXPECT_EQ(computeRealSelectedProxyState(QStringLiteral("U"), groups, {{QStringLiteral("U"), QStringLiteral("y")}})
                  .proxyName,
              QStringLiteral("y"));
}

TEST(Resolution, SelectionCyclesStopAtTheFirstRepeat) {
    const QList<Group> ring{group("A", GroupType::Selector, {node("B", "Selector")}, QStringLiteral("B")),
                            group("B", GroupType::Selector, {node("C", "Selector")}, QStringLiteral("C")),
                            group("C", GroupType::Selector, {node("A", "Selector")}, QStringLiteral("A"))};
    const auto s = computeRealSelectedProxyState(QStringLiteral("A"), ring, {});
    EXPECT_EQ(s.proxyName, QStringLiteral("A"));
    EXPECT_TRUE(s.group);

    const QList<Group> self{group("Self", GroupType::Selector, {node("Self", "Selector")})};
    EXPECT_EQ(
        computeRealSelectedProxyState(QStringLiteral("Self"), self, {{QStringLiteral("Self"), QStringLiteral("Self")}})
            .proxyName,
        QStringLiteral("Self"));
    // Sorting over a looping chain ends too.
    const auto sorted = computeSort(ring, ProxiesSortType::delay, {}, {}, kUrl);
    EXPECT_EQ(sorted.size(), 3);
}

TEST(GroupExtTest, CurrentSelection) {
    const auto sel = group("S", GroupType::Selector, {}, QStringLiteral("now"));
    EXPECT_EQ(GroupExt::getCurrentSelectedName(sel, QStringLiteral("mine")), QStringLiteral("mine"));
    EXPECT_EQ(GroupExt::getCurrentSelectedName(sel, QString()), QStringLiteral("now"));
    const auto fb = group("F", GroupType::Fallback, {}, QStringLiteral("now"));
    EXPECT_EQ(GroupExt::getCurrentSelectedName(fb, QStringLiteral("mine")), QStringLiteral("now"));
    EXPECT_EQ(GroupExt::getCurrentSelectedName(group("N", GroupType::Selector, {}), QString()), QString());
}

TEST(NodeNames, InfoNodes) {
    EXPECT_TRUE(isInfoNode(QStringLiteral("剩余流量：12.5 GB")));
    EXPECT_TRUE(isInfoNode(QStringLiteral("基础套餐")));
    EXPECT_FALSE(isInfoNode(QStringLiteral("Tokyo 01")));
}

TEST(NodeNames, SelectableEntries) {
    const QStringList logical{QStringLiteral("JP")};
    struct Row {
        const char *name;
        const char *type;
        bool expected;
    };
    const Row rows[] = {
        {"direct", "Direct", false},        {"Pass", "Shadowsocks", false},
        {"Other", "Selector", false},       {"JP", "Selector", true},
        {"Auto", "URLTest", true},          {"__wr:vless:12:main", "Shadowsocks", false},
        {"套餐到期", "Shadowsocks", false}, {"Tokyo", "Vmess", true},
        {"Relayed", "Relay", false},
    };
    for (const auto &r : rows) EXPECT_EQ(isUserSelectableProxy(node(r.name, r.type), logical), r.expected) << r.name;
}

TEST(NodeNames, MainGroupCandidates) {
    const QList<Group> groups{
        group("GLOBAL", GroupType::Selector, {node("x")}),
        group("Main", GroupType::Selector,
              {node("JP", "Selector"), node("Auto", "URLTest"), node("DIRECT", "Direct"), node("n1"), node("n2")}),
        group("JP", GroupType::Selector, {node("__wr:ss:1:a", "Trojan"), node("__wr:ss:1:b")}),
    };
    EXPECT_EQ(logicalNodeGroupNames(groups), QStringList{QStringLiteral("JP")});
    EXPECT_EQ(mainGroupCandidateNames(groups),
              (QStringList{QStringLiteral("JP"), QStringLiteral("n1"), QStringLiteral("n2")}));
    EXPECT_EQ(mainGroupCandidateNames(groups, QStringLiteral("n1")),
              (QStringList{QStringLiteral("JP"), QStringLiteral("n2")}));
    EXPECT_TRUE(mainGroupCandidateNames({groups[0]}).isEmpty());

    EXPECT_EQ(nodeSubtitleType(node("JP", "Selector"), groups), QStringLiteral("Trojan"));
    EXPECT_EQ(nodeSubtitleType(node("DIRECT", "Direct"), groups), QStringLiteral("Direct"));
    EXPECT_EQ(nodeSubtitleType(node("Nope", "Selector"), groups), QStringLiteral("Selector"));
    EXPECT_EQ(nodeSubtitleType(node("Main", "Selector"), groups), QStringLiteral("Selector"));
}

TEST(NodeNames, LockedNode) {
    const QStringList c{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_FALSE(shouldClearLockedNode(c, QString()));
    EXPECT_FALSE(shouldClearLockedNode({}, QStringLiteral("z")));
    EXPECT_TRUE(shouldClearLockedNode(c, QStringLiteral("z")));
    EXPECT_FALSE(shouldClearLockedNode(c, QStringLiteral("a")));
}

}  // namespace
