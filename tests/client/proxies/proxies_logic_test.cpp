// The proxies page's arithmetic: cell and header heights, the flat list of
// the list layout with its offsets, the pinned header's push-up, where fold
// and locate scroll to, the tab bar's rebuilds, and the card's delay looks
// and tap rules.

#include "views/proxies/proxy_card_rules.h"
#include "views/proxies/proxy_list_layout.h"
#include "views/proxies/proxy_list_model.h"
#include "views/proxies/proxy_metrics.h"
#include "views/proxies/proxy_tabs.h"
#include "views/proxies/proxies_wrap.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Round figures so every expected value below can be checked by hand.
constexpr ProxyLineHeights kLines{.labelSmall = 16, .bodySmall = 16, .bodyMedium = 20, .titleMedium = 24};

// Nodes are named by their place, from name-0 on, so the number after the dash is the node's index
// in all: the rows below use G-7 to mean index 7. A count of 0 gives a group with an empty node
// list.
Group group(const QString &name, int nodes, GroupType type = GroupType::Selector) {
    Group g;
    g.name = name;
    g.type = type;
    for (int i = 0; i < nodes; ++i) g.all.push_back(Proxy{name + u'-' + QString::number(i), u"Shadowsocks"_s, {}});
    return g;
}

TEST(ProxyMetrics, CellAndHeaderHeightsFollowTheLineHeights) {
    // With kLines these come to 106, 84 and 64: expand and shrink both hold two bodyMedium lines,
    // min holds one, and the last number in each sum is the fixed room around the text.
    EXPECT_EQ(proxyCellHeight(ProxyCardType::expand, kLines), 2 * 20 + 16 + 16 + 34);
    EXPECT_EQ(proxyCellHeight(ProxyCardType::shrink, kLines), 2 * 20 + 16 + 28);
    EXPECT_EQ(proxyCellHeight(ProxyCardType::min, kLines), 20 + 16 + 28);
    // 24 + 20 + 26 = 70, the header height that the layout and model tests below pass in by hand.
    EXPECT_EQ(proxyListHeaderHeight(kLines), 24 + 20 + 26);
}

TEST(ProxyMetrics, LineHeightsComeFromTheFontsAtTheTextScale) {
    const ProxyLineHeights normal = ProxyLineHeights::atTextScale(1.0);
    const ProxyLineHeights large = ProxyLineHeights::atTextScale(1.5);
    const std::initializer_list<std::pair<double, double>> pairs{{normal.labelSmall, large.labelSmall},
                                                                 {normal.bodySmall, large.bodySmall},
                                                                 {normal.bodyMedium, large.bodyMedium},
                                                                 {normal.titleMedium, large.titleMedium}};
    for (const auto &[atOne, atOneAndAHalf] : pairs) {
        // The ratio on the next line means nothing for a height near zero, so a style that yields
        // no real height is reported here first.
        EXPECT_GT(atOne, 8);
        // Accepts a ratio between 1.3 and 1.7, since real font metrics need not grow exactly in
        // step with the scale.
        EXPECT_NEAR(atOneAndAHalf / atOne, 1.5, 0.2);
    }
    // A larger style is a taller line: a style mixed up with another shows here.
    EXPECT_LT(normal.labelSmall, normal.bodyMedium);
    EXPECT_LT(normal.bodyMedium, normal.titleMedium);
    EXPECT_GT(proxyCellHeight(ProxyCardType::expand, large), proxyCellHeight(ProxyCardType::expand, normal));
}

TEST(ProxyMetrics, SelectedRowOffsetAndTabLocate) {
    const QList<Proxy> nodes = group(u"G"_s, 9).all;
    struct Row {
        const char *name;
        QString selected;
        qint64 columns;
        // Measured from the first row's top with the spacing above the row left out: row r gives r
        // * 100 + (r - 1) * 8, which is why row 0 comes out as -8.
        double offset;
    };
    for (const Row &row : {
             Row{"first row sits above the grid's spacing", u"G-2"_s, 3, -8},
             Row{"third row of three columns", u"G-7"_s, 3, 2 * 100 + 8},
             Row{"one column", u"G-3"_s, 1, 3 * 100 + 2 * 8},
             Row{"unknown node reads as the first", u"Elsewhere"_s, 3, -8},
             Row{"no columns yet reads as one", u"G-1"_s, 0, 100},
         }) {
        SCOPED_TRACE(row.name);
        // The node's index divided by the columns is its row. G-7 in three columns is index 7, row
        // 2, so 2 * 100 + 8 = 208. With 0 columns the division is done by 1 instead, so G-1 is in
        // row 1 and gives 100. A name that isn't in the list counts as index 0.
        EXPECT_EQ(selectedRowOffset(selectedProxyIndex(nodes, row.selected), row.columns, 100), row.offset);
    }
    // The target is the row offset plus 16, held to the furthest scroll position: 208 + 16 = 224
    // fits within 1000, but stops at 200 in the next case. A furthest position of 0 means the list
    // can't scroll, and the answer is no target rather than 0.
    EXPECT_EQ(tabLocateTarget(208, 1000), 224);
    EXPECT_EQ(tabLocateTarget(208, 200), 200);
    EXPECT_EQ(tabLocateTarget(208, 0), std::nullopt);
}

TEST(ProxyListLayout, ItemsAndOffsetsOfFoldedAndUnfoldedGroups) {
    const QList<Group> groups{group(u"Open"_s, 5), group(u"Shut"_s, 2), group(u"Empty"_s, 0)};
    // Three columns, headers 70 tall and cells 100 tall. Shut is left out of the unfolded set, so
    // its two nodes must yield no cards.
    const ProxyListLayout layout = buildProxyListLayout(groups, StringSet{u"Open"_s, u"Empty"_s}, 3, 70, 100);

    using K = ProxyListItemKind;
    struct Want {
        K kind;
        // The group is its index in the input list. The two node fields matter for cards only:
        // they cut a run out of the group's nodes, and stay 0 for headers and gaps.
        qsizetype group, firstNode, nodeCount;
        double offset, height;
    };
    // Each item starts where the one before it ends. A header and each row of cards are followed
    // by a gap of 8, so Open takes 70 + 8 + 100 + 8 + 100 + 8 = 294, which is where Shut's header
    // begins.
    const QList<Want> want{
        {K::header, 0, 0, 0, 0, 70},   {K::gap, 0, 0, 0, 70, 8},      {K::cards, 0, 0, 3, 78, 100},
        {K::gap, 0, 0, 0, 178, 8},     {K::cards, 0, 3, 2, 186, 100},  // five in three columns: 3 + 2
        {K::gap, 0, 0, 0, 286, 8},     {K::header, 1, 0, 0, 294, 70}, {K::gap, 1, 0, 0, 364, 8},
        {K::header, 2, 0, 0, 372, 70}, {K::gap, 2, 0, 0, 442, 8},  // unfolded but without nodes
    };
    // Stops the test on a size mismatch, because the loop indexes both lists by the size of want.
    ASSERT_EQ(layout.items.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const ProxyListItem &item = layout.items.at(i);
        EXPECT_EQ(item.kind, want.at(i).kind);
        EXPECT_EQ(item.group, want.at(i).group);
        EXPECT_EQ(item.firstNode, want.at(i).firstNode);
        EXPECT_EQ(item.nodeCount, want.at(i).nodeCount);
        EXPECT_EQ(item.offset, want.at(i).offset);
        EXPECT_EQ(item.height, want.at(i).height);
    }
    // One entry per group, folded or not, so a group's index finds its header here without a walk
    // through the items.
    EXPECT_EQ(layout.headerOffsets, (QList<double>{0, 294, 372}));
    // The gap after the last header counts too: 442 + 8 = 450.
    EXPECT_EQ(layout.contentHeight, 450);

    const ProxyListLayout none = buildProxyListLayout({}, {}, 3, 70, 100);
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_TRUE(none.headerOffsets.isEmpty());
}

TEST(ProxyListLayout, PinnedHeaderIsPushedUpByTheNextHeader) {
    // Headers 70 tall with a gap of 8: the next header pushes during the
    // last 78 pixels before it reaches the top.
    const QList<double> offsets{0, 300, 600};
    struct Row {
        double scroll;
        // The push-up in pixels, then the index of the pinned group, with -1 when no header is
        // pinned.
        PinnedHeader pinned;
    };
    for (const Row &row : {
             Row{-5, {0, -1}},
             Row{0, {0, 0}},
             Row{222, {0, 0}},
             Row{250, {28, 0}},
             Row{299.5, {77.5, 0}},
             Row{300, {0, 1}},
             Row{560, {38, 1}},
             Row{600, {0, 2}},
             Row{5000, {0, 2}},
         }) {
        SCOPED_TRACE(row.scroll);
        // Pushing starts at the next header's offset less 78. At 250 that is 250 - (300 - 78) =
        // 28, and at 560 it is 560 - (600 - 78) = 38. At exactly 300 the next header takes over
        // with a push-up of 0. The last header has none after it, so it stays at 0 however far the
        // scroll goes.
        EXPECT_EQ(pinnedHeaderAt(offsets, row.scroll, 70), row.pinned);
    }
    EXPECT_EQ(pinnedHeaderAt({}, 10, 70), (PinnedHeader{0, -1}));
}

TEST(ProxyListLayout, FoldFirstBringsTheHeaderIntoView) {
    // The view shows 1000 to 1400; headers are 70 tall.
    const ScrollRange range{.scroll = 1000, .viewport = 400, .min = 0, .max = 5000};
    struct Row {
        const char *name;
        double top;
        ScrollRange range;
        // No value means the header is already wholly in view and the list should stay where it
        // is.
        std::optional<double> target;
    };
    for (const Row &row : {
             Row{"wholly in view", 1100, range, std::nullopt},
             Row{"touching both ends counts as in view", 1000, range, std::nullopt},
             Row{"above the view: its top at the top", 900, range, 900},
             Row{"below the view: its bottom 24 above the view's bottom", 1400, range, 1470 - 400 + 24},
             Row{"cut at the bottom", 1380, range, 1450 - 400 + 24},
             Row{"cut at the top", 980, range, 980},
             Row{"clamped at the end", 1400, ScrollRange{1000, 400, 0, 1050}, 1050},
             Row{"clamped at the start", 900, ScrollRange{1000, 400, 950, 5000}, 950},
         }) {
        SCOPED_TRACE(row.name);
        // A header at 1400 ends at 1470, so the view has to start at 1470 - 400 + 24 = 1094 to
        // show it with 24 to spare. With a maximum of 1050 the same header gives 1050. A header
        // above the view, or cut at its top, gives its own top, raised to the minimum if need be:
        // 900 becomes 950.
        EXPECT_EQ(revealHeaderTarget(row.top, 70, row.range), row.target);
    }
}

TEST(ProxyListLayout, HeaderOffsetAndLocate) {
    const QList<double> offsets{0, 294, 372};
    // The last argument is the furthest scroll position, and the result never exceeds it.
    EXPECT_EQ(groupHeaderOffset(offsets, 1, 500), 294);
    EXPECT_EQ(groupHeaderOffset(offsets, 1, 0), 0);  // a list that cannot scroll
    // An index past the end or below 0 finds no header and falls back to the top of the list.
    EXPECT_EQ(groupHeaderOffset(offsets, 7, 500), 0);
    EXPECT_EQ(groupHeaderOffset(offsets, -1, 500), 0);

    const ScrollRange range{.scroll = 0, .viewport = 400, .min = 0, .max = 1000};
    // Second row of cells 100 tall: 294 + 8 + 100 + 0.
    EXPECT_EQ(listLocateTarget(294, selectedRowOffset(3, 3, 100), range), 402);
    // The first row's offset of -8 cancels the gap under the header: 294 + 8 - 8 = 294, so the
    // target is the header's own offset.
    EXPECT_EQ(listLocateTarget(294, selectedRowOffset(0, 3, 100), range), 294);
    // 994 + 8 + 100 = 1102 lies past the end, so the target is held to 1000.
    EXPECT_EQ(listLocateTarget(994, selectedRowOffset(3, 3, 100), range), 1000);
}

TEST(ProxyListModel, RolesAndScrollTargetsByGroupName) {
    ProxyListModel model;
    // Gives eight rows: Open's header at 0, its cards at 2 and 4, Shut's header at 6, and a gap
    // after each of them.
    model.setGroups({group(u"Open"_s, 5), group(u"Shut"_s, 2)}, StringSet{u"Open"_s}, 3, 70, 100);
    ASSERT_EQ(model.rowCount(), 8);
    const auto at = [&](int row, ProxyListModel::Role role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(0, ProxyListModel::kindRole), u"header"_s);
    EXPECT_TRUE(at(0, ProxyListModel::unfoldedRole).toBool());
    EXPECT_EQ(at(4, ProxyListModel::kindRole), u"cards"_s);
    // Five nodes in three columns leave two for the second row of cards, starting at node 3.
    EXPECT_EQ(at(4, ProxyListModel::nodesRole).toStringList(), (QStringList{u"Open-3"_s, u"Open-4"_s}));
    EXPECT_EQ(at(6, ProxyListModel::groupNameRole), u"Shut"_s);
    EXPECT_FALSE(at(6, ProxyListModel::unfoldedRole).toBool());
    EXPECT_EQ(at(6, ProxyListModel::offsetRole).toDouble(), 294);
    EXPECT_EQ(model.contentHeight(), 372);

    const QVariantMap pinned = model.pinnedAt(250);
    EXPECT_EQ(pinned.value(u"index"_s).toInt(), 0);
    // Shut's header starts pushing at 216, so at 250 Open's pinned header is 34 pixels up.
    EXPECT_EQ(pinned.value(u"pushUp"_s).toDouble(), 250 - (294 - 70 - 8));

    // The second header lies below a view 200 tall: its bottom goes 24 above the view's bottom.
    EXPECT_EQ(model.revealTarget(u"Shut"_s, 0, 200, 0, 1000).toDouble(), 294 + 70 - 200 + 24);
    // An invalid QVariant stands for "no scroll needed": Open's header fills 0 to 70 of a view
    // that shows 0 to 200.
    EXPECT_FALSE(model.revealTarget(u"Open"_s, 0, 200, 0, 1000).isValid());
    EXPECT_FALSE(model.revealTarget(u"Shut"_s, 0, 200, 0, 0).isValid());  // cannot scroll: offset 0, in view

    // Open-4 is index 4, the second row of three columns, so its target is 108.
    EXPECT_EQ(model.locateTarget(u"Open"_s, u"Open-4"_s, 0, 1000), 0 + 8 + 100 + 0);
    // A folded group can still be located: Shut-1 is in the first row, so the target is Shut's
    // header at 294.
    EXPECT_EQ(model.locateTarget(u"Shut"_s, u"Shut-1"_s, 0, 1000), 294 + 8 - 8);
    // An unknown group name leads to the top rather than to an error.
    EXPECT_EQ(model.locateTarget(u"Gone"_s, u"x"_s, 0, 1000), 0);
}

TEST(ProxyTabs, TheBarIsRebuiltOnlyWhenTheGroupNamesChange) {
    const QStringList names{u"Main"_s, u"Video"_s, u"Auto"_s};
    struct Row {
        const char *name;
        QStringList shown;
        QStringList next;
        std::optional<QString> current;
        // Three outcomes: no value leaves the bar alone, -1 means there is no bar to show, and any
        // other number is the tab to open in the rebuilt bar.
        std::optional<qsizetype> rebuildAt;
    };
    for (const Row &row : {
             Row{"only the current group changed", names, names, u"Auto"_s, std::nullopt},
             Row{"first groups: open at the current one", {}, names, u"Video"_s, 1},
             Row{"a group removed: the current one's new place", names, {u"Main"_s, u"Auto"_s}, u"Auto"_s, 1},
             Row{"the current group is gone: the first tab", names, {u"Main"_s, u"Auto"_s}, u"Video"_s, 0},
             Row{"no current group: the first tab", {}, names, std::nullopt, 0},
             Row{"the same names in another order", names, {u"Auto"_s, u"Main"_s, u"Video"_s}, u"Main"_s, 1},
             Row{"every group filtered out: no bar", names, {}, u"Main"_s, -1},
         }) {
        SCOPED_TRACE(row.name);
        // The names are compared in order, so a mere reordering rebuilds the bar, while a new
        // current group under the same names does not. The index is the current group's place in
        // the next list, or 0 if it isn't there.
        EXPECT_EQ(tabsRebuildIndex(row.shown, row.next, row.current), row.rebuildAt);
    }
}

TEST(ProxyTabs, TabChangesAndScrollPositions) {
    const QList<Group> groups{group(u"Main"_s, 1), group(u"Video"_s, 1)};
    EXPECT_EQ(groupAtTab(groups, 1), u"Video"_s);
    // Positions before the first tab and past the last one give no group, so a caller must handle
    // the empty result.
    EXPECT_EQ(groupAtTab(groups, -1), std::nullopt);
    EXPECT_EQ(groupAtTab(groups, 2), std::nullopt);

    EXPECT_EQ(ProxyTabScrollPositions::key(7, u"Main"_s), u"7_proxiesTabList_Main"_s);
    // One instance serves the whole process, so what is put here outlives this test. Another test
    // that reads the same key would find 420.
    ProxyTabScrollPositions &positions = ProxyTabScrollPositions::instance();
    positions.put(ProxyTabScrollPositions::key(7, u"Main"_s), 420);
    EXPECT_EQ(ProxyTabScrollPositions::instance().at(ProxyTabScrollPositions::key(7, u"Main"_s)), 420);
    // Another profile's page of the same group starts at the top.
    EXPECT_EQ(positions.at(ProxyTabScrollPositions::key(8, u"Main"_s)), 0);
}

TEST(ProxyCard, DelayLooks) {
    // fromRgba keeps the top byte as alpha, so the leading FF makes these colours fully opaque.
    const QColor red = QColor::fromRgba(0xFFF44336);
    const QColor green = QColor::fromRgba(0xFF4CAF50);
    const QColor amber = QColor::fromRgba(0xFFC57F0A);
    struct Row {
        std::optional<qint64> delay;
        DelayShown shown;
    };
    for (const Row &row : {
             Row{std::nullopt, {DelayLook::untested, {}, {}, true}},
             Row{0, {DelayLook::testing, {}, {}, false}},
             Row{-1, {DelayLook::timeout, {}, red, true}},
             Row{1, {DelayLook::fast, u"1 ms"_s, green, true}},
             Row{599, {DelayLook::fast, u"599 ms"_s, green, true}},
             Row{600, {DelayLook::slow, u"600 ms"_s, amber, true}},
             Row{12000, {DelayLook::slow, u"12000 ms"_s, amber, true}},
         }) {
        // -999 only labels the row without a delay in the trace; no row uses it as a real value.
        SCOPED_TRACE(row.delay.value_or(-999));
        // No value, 0 and negative delays are states, not times. Real times start at 1, and 600 is
        // the first slow one: 599 is still fast. The last flag is false only at 0, while a test is
        // running.
        EXPECT_EQ(delayShown(row.delay), row.shown);
    }
}

TEST(ProxyCard, TapRulesByGroupType) {
    struct Row {
        const char *name;
        GroupType type;
        std::optional<QString> stored;
        CardTap tap;
    };
    for (const Row &row : {
             Row{"selector chooses", GroupType::Selector, std::nullopt, {true, u"B"_s}},
             Row{"selector keeps its choice when tapped again", GroupType::Selector, u"B"_s, {true, u"B"_s}},
             Row{"url test pins", GroupType::URLTest, std::nullopt, {true, u"B"_s}},
             Row{"url test unpins the pinned node", GroupType::URLTest, u"B"_s, {true, u""_s}},
             Row{"url test moves the pin", GroupType::URLTest, u"A"_s, {true, u"B"_s}},
             Row{"fallback unpins the pinned node", GroupType::Fallback, u"B"_s, {true, u""_s}},
             Row{"load balance cannot be chosen from", GroupType::LoadBalance, u"B"_s, {false, {}}},
             Row{"relay cannot be chosen from", GroupType::Relay, std::nullopt, {false, {}}},
         }) {
        SCOPED_TRACE(row.name);
        // The tapped node is B in each row, so only the type and the stored choice vary. A
        // selector stores B again when B is already chosen, while URLTest and Fallback work as a
        // toggle and take the pin off. For LoadBalance and Relay the tap is refused.
        EXPECT_EQ(cardTap(row.type, row.stored, u"B"_s), row.tap);
    }
}

// The group sheet's centred cards and the provider chips: three 30-wide
// pieces in a width of 100 with 8 between them make a line of two (68) and a
// line of one.
TEST(ProxiesWrap, LinesFillFromTheStartAndCentreWhenAsked) {
    // The taller middle piece sets the first line's height to 24, so the second line's place shows
    // that the tallest piece counts, not the first.
    const QList<QSizeF> sizes{{30, 20}, {30, 24}, {30, 20}};
    struct Row {
        const char *name;
        WrapSpacing spacing;
        QList<QPointF> positions;
        double height;
    };
    for (const Row &row : {
             Row{"start", {8, 6, false, false}, {{0, 0}, {38, 0}, {0, 30}}, 50},
             Row{"centred", {8, 8, true, false}, {{16, 0}, {54, 0}, {35, 32}}, 52},
             Row{"start, right to left", {8, 6, false, true}, {{70, 0}, {32, 0}, {70, 30}}, 50},
             Row{"centred, right to left", {8, 8, true, true}, {{54, 0}, {16, 0}, {35, 32}}, 52},
         }) {
        SCOPED_TRACE(row.name);
        const WrapPlacement placed = placeInWrap(sizes, 100, row.spacing);
        // A third piece would need 68 + 8 + 30 = 106, so it wraps. With a line spacing of 6 it
        // lands at 24 + 6 = 30 and the total is 50. Centring shifts the lines by (100 - 68) / 2 =
        // 16 and (100 - 30) / 2 = 35. Right to left mirrors each x: the first piece starts at 100
        // - 30 = 70.
        EXPECT_EQ(placed.positions, row.positions);
        EXPECT_EQ(placed.height, row.height);
        // The width is that of the widest line, not the 100 on offer, and neither centring nor
        // direction changes it.
        EXPECT_EQ(placed.width, 68);
    }
    // A piece wider than the wrap takes a line of its own; nothing takes no room.
    const WrapPlacement wide = placeInWrap({{120, 10}, {30, 10}}, 100, {8, 6, true, false});
    // Centring would put the 120-wide piece at -10, but it is held at 0. The next piece is centred
    // in the full 100, at 35, and starts at 10 + 6 = 16.
    EXPECT_EQ(wide.positions, (QList<QPointF>{{0, 0}, {35, 16}}));
    EXPECT_EQ(placeInWrap({}, 100, {8, 6, true, false}).height, 0);
}

}  // namespace
