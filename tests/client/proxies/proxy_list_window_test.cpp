// The list layout's model as a view reads it: only the items near the view
// exist (and a scroll step adds and removes them at the ends), a delay
// result is announced for the one row of cards that shows its node, and the
// pinned header follows the scroll.

#include "views/proxies/proxy_list_model.h"
#include "views/proxies/proxy_list_window.h"
#include "views/proxies/proxy_row_cards.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Group windowGroup(const QString &name, int nodes) {
    Group g;
    g.name = name;
    g.type = GroupType::Selector;
    for (int i = 0; i < nodes; ++i) g.all.push_back(Proxy{name + u'-' + QString::number(i), u"Vmess"_s, {}});
    return g;
}

RowLookupInputs windowInputs(const QList<Group> &groups, const QMap<QString, qint64> &delays,
                             const QMap<QString, QString> &selected = {}) {
    DelayMap map;
    for (auto it = delays.begin(); it != delays.end(); ++it) map[u"http://test"_s][it.key()] = it.value();
    return RowLookupInputs{makeShared<QList<Group>>(groups), selected, makeShared<DelayMap>(map), u"http://test"_s};
}

// The cards a slot of a reusing window of rows holds.
ProxyRowCards *slotCards(const ProxyListWindow &window, const QModelIndex &at) {
    return qobject_cast<ProxyRowCards *>(window.data(at, ProxyListModel::cardsRole).value<QObject *>());
}

// Every property change of a row's card views, as "column:property".
struct ViewChanges {
    explicit ViewChanges(const ProxyRowCards &row) {
        for (int column = 0; column < row.rowCount(); ++column) {
            const ProxyCardView *view = row.view(column);
            const QMetaObject *meta = view->metaObject();
            for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                spies.push_back({u"%1:%2"_s.arg(column).arg(QString::fromLatin1(property.name())),
                                 std::make_unique<QSignalSpy>(view, property.notifySignal())});
            }
        }
    }
    QStringList take() {
        QStringList out;
        for (auto &[name, spy] : spies)
            if (!spy->isEmpty()) {
                out.push_back(name);
                spy->clear();
            }
        return out;
    }
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
};

QStringList windowNames(const ProxyListWindow &window) {
    QStringList out;
    for (int i = 0; i < window.rowCount(); ++i) {
        const QModelIndex at = window.index(i);
        const QString kind = window.data(at, ProxyListModel::kindRole).toString();
        const QString name = window.data(at, ProxyListModel::groupNameRole).toString();
        out.push_back(kind == u"cards"_s
                          ? name + u':' + window.data(at, ProxyListModel::nodesRole).toStringList().first()
                          : name);
    }
    return out;
}

// Ten groups of six nodes in three columns, all unfolded: header 70 at 0,
// gap, two rows of 100 (78, 186), gap; each group 294 tall.
struct WindowFixture {
    QList<Group> groups;
    ProxyListModel model;
    WindowFixture() {
        QSet<QString> names;
        for (int g = 0; g < 10; ++g) {
            groups.push_back(windowGroup(u"G"_s + QString::number(g), 6));
            names.insert(groups.last().name);
        }
        model.setGroups(groups, StringSet(names), 3, 70, 100);
    }
};

TEST(ProxyListWindow, HoldsOnlyTheItemsInReachAndMovesByItsEnds) {
    WindowFixture f;
    ProxyListWindow headers;
    ProxyListWindow rows;
    QAbstractItemModelTester headersTester(&headers, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester rowsTester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    headers.setSource(&f.model);
    rows.setKind(u"cards"_s);
    rows.setSource(&f.model);

    struct Row {
        const char *name;
        double top, height;
        QStringList headers, rows;
    };
    for (const Row &row : {
             Row{"the start", 0, 200, {u"G0"_s}, {u"G0:G0-0"_s, u"G0:G0-3"_s}},
             Row{"an item ending at the top is out", 178, 100, {}, {u"G0:G0-3"_s}},
             Row{"an item starting at the bottom is out", 200, 94, {}, {u"G0:G0-3"_s}},
             Row{"across a group's end", 250, 300, {u"G1"_s}, {u"G0:G0-3"_s, u"G1:G1-0"_s, u"G1:G1-3"_s}},
             Row{"a jump far down", 2646, 100, {u"G9"_s}, {u"G9:G9-0"_s}},
             Row{"past the end", 5000, 100, {}, {}},
         }) {
        SCOPED_TRACE(row.name);
        headers.setViewport(row.top, row.height);
        rows.setViewport(row.top, row.height);
        EXPECT_EQ(windowNames(headers), row.headers);
        EXPECT_EQ(windowNames(rows), row.rows);
    }

    // A small step down removes at the top and adds at the bottom: the rows in
    // both keep their delegates.
    rows.setViewport(0, 200);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    rows.setViewport(100, 200);
    EXPECT_EQ(windowNames(rows), (QStringList{u"G0:G0-0"_s, u"G0:G0-3"_s}));
    rows.setViewport(180, 200);
    EXPECT_EQ(windowNames(rows), (QStringList{u"G0:G0-3"_s, u"G1:G1-0"_s}));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(reset.size(), 0);

    // A fold changes the items: the window follows at the same place.
    QSet<QString> some{u"G1"_s};
    f.model.setGroups(f.groups, StringSet(some), 3, 70, 100);
    rows.setViewport(0, 600);
    EXPECT_EQ(windowNames(rows), (QStringList{u"G1:G1-0"_s, u"G1:G1-3"_s}));
}

// The items the slots of a reusing window show, in list order (a free slot
// reads as an empty item 0 high and is left out).
QStringList slotNames(const ProxyListWindow &window, bool onlyInReach = false) {
    QList<std::pair<double, QString>> shown;
    for (int i = 0; i < window.rowCount(); ++i) {
        const QModelIndex at = window.index(i);
        if (onlyInReach && !window.data(at, ProxyListWindow::inReachRole).toBool()) continue;
        ProxyRowCards *cards = slotCards(window, at);
        EXPECT_NE(cards, nullptr);
        if (window.data(at, ProxyListModel::heightRole).toDouble() <= 0) {
            if (cards) {
                EXPECT_TRUE(cards->cards().isEmpty());
            }
            continue;
        }
        shown.push_back({window.data(at, ProxyListModel::offsetRole).toDouble(),
                         window.data(at, ProxyListModel::groupNameRole).toString() + u':' +
                             window.data(at, ProxyListModel::nodesRole).toStringList().first()});
    }
    std::sort(shown.begin(), shown.end());
    QStringList out;
    for (const auto &[offset, name] : shown) out.push_back(name);
    return out;
}

TEST(ProxyListWindow, AReusingWindowHoldsAFullPoolAndHandsLeavingSlotsToTheItemsComingIn) {
    WindowFixture f;
    ProxyListWindow plain;
    ProxyListWindow pool;
    QAbstractItemModelTester tester(&pool, QAbstractItemModelTester::FailureReportingMode::Fatal);
    plain.setKind(u"cards"_s);
    plain.setSource(&f.model);
    pool.setKind(u"cards"_s);
    pool.setReuse(true);
    pool.setSource(&f.model);
    // A stretch of 200 reaches three rows at most (from just above 178: the
    // rows at 78, 186 and 372), so the pool has three slots from the start,
    // the third showing the nearest row beyond the reach.
    pool.setViewport(0, 200);
    EXPECT_EQ(slotNames(pool), (QStringList{u"G0:G0-0"_s, u"G0:G0-3"_s, u"G1:G1-0"_s}));

    QSignalSpy removed(&pool, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&pool, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&pool, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&pool, &QAbstractItemModel::dataChanged);
    // At every place: every row in reach, then the nearest below (above at
    // the list's end), three in all, from the same three slots.
    struct Place {
        double top;
        QStringList held;
    };
    for (const Place &place : {
             Place{100, {u"G0:G0-0"_s, u"G0:G0-3"_s, u"G1:G1-0"_s}},
             Place{180, {u"G0:G0-3"_s, u"G1:G1-0"_s, u"G1:G1-3"_s}},
             Place{250, {u"G0:G0-3"_s, u"G1:G1-0"_s, u"G1:G1-3"_s}},
             Place{2646, {u"G8:G8-3"_s, u"G9:G9-0"_s, u"G9:G9-3"_s}},
             Place{5000, {u"G8:G8-3"_s, u"G9:G9-0"_s, u"G9:G9-3"_s}},
             Place{0, {u"G0:G0-0"_s, u"G0:G0-3"_s, u"G1:G1-0"_s}},
         }) {
        SCOPED_TRACE(place.top);
        plain.setViewport(place.top, 200);
        pool.setViewport(place.top, 200);
        EXPECT_EQ(slotNames(pool), place.held);
        // The slots tell the items in reach from those held beyond.
        EXPECT_EQ(slotNames(pool, true), windowNames(plain));
    }
    EXPECT_EQ(pool.rowCount(), 3);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(reset.size(), 0);

    // One row scrolled out and one in: the leaving row's slot alone is
    // handed another row (every role); the held row that came into reach
    // is told only that.
    pool.setViewport(0, 200);
    const QString kept = pool.data(pool.index(1), ProxyListModel::nodesRole).toStringList().first();
    changed.clear();
    pool.setViewport(180, 200);
    EXPECT_EQ(slotNames(pool), (QStringList{u"G0:G0-3"_s, u"G1:G1-0"_s, u"G1:G1-3"_s}));
    EXPECT_EQ(pool.data(pool.index(1), ProxyListModel::nodesRole).toStringList().first(), kept);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int>{});
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(changed.at(1).at(2).value<QList<int>>(), QList<int>{ProxyListWindow::inReachRole});

    // A taller viewport reaches more at once (six rows, from just above 178
    // to just above 778): the pool grows at its end.
    pool.setViewport(0, 600);
    EXPECT_EQ(slotNames(pool),
              (QStringList{u"G0:G0-0"_s, u"G0:G0-3"_s, u"G1:G1-0"_s, u"G1:G1-3"_s, u"G2:G2-0"_s, u"G2:G2-3"_s}));
    EXPECT_EQ(pool.rowCount(), 6);
    EXPECT_EQ(removed.size(), 0);

    // Fewer rows than the reach (all groups but one folded): every row.
    f.model.setGroups(f.groups, StringSet(QSet<QString>{u"G3"_s}), 3, 70, 100);
    EXPECT_EQ(slotNames(pool), (QStringList{u"G3:G3-0"_s, u"G3:G3-3"_s}));
    EXPECT_EQ(pool.rowCount(), 2);
    f.model.setGroups(f.groups, StringSet(QSet<QString>{u"G0"_s, u"G1"_s, u"G2"_s}), 3, 70, 100);
    pool.setViewport(0, 600);

    // A delay result reaches the cards of the slot that shows its row, and
    // only them: the slots themselves are not rebound.
    f.model.setLookups(windowInputs(f.groups, {}));
    std::vector<std::unique_ptr<ViewChanges>> cardChanges;
    int slotOfG13 = -1;
    for (int i = 0; i < pool.rowCount(); ++i) {
        cardChanges.push_back(std::make_unique<ViewChanges>(*slotCards(pool, pool.index(i))));
        if (pool.data(pool.index(i), ProxyListModel::nodesRole).toStringList().value(0) == u"G1-3"_s) slotOfG13 = i;
    }
    ASSERT_GE(slotOfG13, 0);
    changed.clear();
    f.model.setLookups(windowInputs(f.groups, {{u"G1-4"_s, 90}}));
    EXPECT_EQ(changed.size(), 0);
    const QStringList delayOfTheSecond{u"1:delayLook"_s, u"1:delayText"_s, u"1:delayColour"_s};
    for (int i = 0; i < pool.rowCount(); ++i)
        EXPECT_EQ(cardChanges.at(size_t(i))->take(), i == slotOfG13 ? delayOfTheSecond : QStringList()) << i;
    EXPECT_EQ(slotCards(pool, pool.index(slotOfG13))->view(1)->delayText(), u"90 ms"_s);

    // A new layout hands every slot new cards, already showing its row.
    f.model.setGroups(f.groups, StringSet(QSet<QString>{u"G2"_s}), 3, 70, 100);
    QStringList firstCards;
    for (int i = 0; i < pool.rowCount(); ++i) {
        const ProxyRowCards *now = slotCards(pool, pool.index(i));
        ASSERT_NE(now, nullptr);
        firstCards.push_back(now->cards().value(0).name);
    }
    std::sort(firstCards.begin(), firstCards.end());
    EXPECT_EQ(firstCards, (QStringList{u"G2-0"_s, u"G2-3"_s}));
}

// A row's cards as views in typed properties: one per column, the ones past
// the row's nodes empty, each telling only the properties that moved.
TEST(ProxyRowCards, AViewTellsOnlyThePropertiesThatMoved) {
    const auto card = [](const QString &name, const QString &delayText = {}) {
        ProxyCardCell c;
        c.name = name;
        c.type = c.desc = u"Vmess"_s;
        if (!delayText.isEmpty()) {
            c.delayLook = u"fast"_s;
            c.delayText = delayText;
            c.delayColour = QColor::fromRgba(0xFF4CAF50);
        }
        return c;
    };
    ProxyRowCards row;
    QAbstractItemModelTester tester(&row, QAbstractItemModelTester::FailureReportingMode::Fatal);
    row.show({card(u"A"_s), card(u"B"_s)}, 3);
    ASSERT_EQ(row.rowCount(), 3);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(row.data(row.index(column), ProxyRowCards::viewRole).value<QObject *>(), row.view(column));
    EXPECT_TRUE(row.view(1)->present());
    EXPECT_FALSE(row.view(2)->present());
    EXPECT_EQ(row.view(1)->name(), u"B"_s);
    EXPECT_EQ(row.view(0)->delayLook(), u"untested"_s);

    ViewChanges changes(row);
    QSignalSpy reset(&row, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&row, &QAbstractItemModel::dataChanged);
    struct Step {
        const char *what;
        QList<ProxyCardCell> cards;
        QStringList want;
    };
    ProxyCardCell chosen = card(u"B"_s, u"90 ms"_s);
    chosen.selected = true;
    for (const Step &step : {
             Step{"the same cards again", {card(u"A"_s), card(u"B"_s)}, {}},
             Step{"a delay result for B",
                  {card(u"A"_s), card(u"B"_s, u"90 ms"_s)},
                  {u"1:delayLook"_s, u"1:delayText"_s, u"1:delayColour"_s}},
             Step{"a new figure, the same look", {card(u"A"_s), card(u"B"_s, u"95 ms"_s)}, {u"1:delayText"_s}},
             Step{"B chosen, its delay as it was", {card(u"A"_s), chosen}, {u"1:selected"_s, u"1:delayText"_s}},
             Step{"another row of one node",
                  {card(u"C"_s)},
                  {u"0:name"_s, u"1:present"_s, u"1:name"_s, u"1:type"_s, u"1:desc"_s, u"1:selected"_s,
                   u"1:delayLook"_s, u"1:delayText"_s, u"1:delayColour"_s}},
         }) {
        SCOPED_TRACE(step.what);
        row.show(step.cards, 3);
        EXPECT_EQ(changes.take(), step.want);
    }
    // The views stay: the model itself changes only with the columns.
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(reset.size(), 0);
    row.show({card(u"C"_s)}, 4);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(row.rowCount(), 4);
    EXPECT_EQ(row.view(3)->present(), false);
}

TEST(ProxyListModel, ADelayResultIsAnnouncedForTheOneRowThatShowsIt) {
    WindowFixture f;
    const QMap<QString, QString> chosen{{u"G0"_s, u"G0-1"_s}};
    f.model.setLookups(windowInputs(f.groups, {{u"G0-4"_s, 120}}, chosen));
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    // A view reads the first group's header and its two rows of cards.
    const auto cardsAt = [&](int item) { return f.model.cards(item); };
    const QList<ProxyCardCell> second = cardsAt(4);
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(second.at(1).delayText, u"120 ms"_s);
    EXPECT_EQ(second.at(0).delayLook, u"untested"_s);
    EXPECT_EQ(cardsAt(2).size(), 3);
    EXPECT_EQ(f.model.data(f.model.index(0), ProxyListModel::selectedNameRole).toString(), u"G0-1"_s);
    const quint64 evaluated = f.model.liveEvaluations();

    // A result for a node in the second row: that row alone, its cards role alone.
    f.model.setLookups(windowInputs(f.groups, {{u"G0-4"_s, 120}, {u"G0-5"_s, 700}}, chosen));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 4);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 4);
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int>{ProxyListModel::cardsRole});
    EXPECT_EQ(cardsAt(4).at(2).delayLook, u"slow"_s);
    EXPECT_EQ(cardsAt(4).at(2).delayText, u"700 ms"_s);
    // Only the three items read were computed again, not the 60 cards of the list.
    EXPECT_EQ(f.model.liveEvaluations() - evaluated, 3u);

    // A node nobody has read changes nothing the view is told of.
    changed.clear();
    f.model.setLookups(windowInputs(f.groups, {{u"G0-4"_s, 120}, {u"G0-5"_s, 700}, {u"G7-0"_s, 50}}, chosen));
    EXPECT_EQ(changed.size(), 0);

    // A new selection: the header's line and the two rows (old and new mark).
    f.model.setLookups(windowInputs(f.groups, {{u"G0-4"_s, 120}, {u"G0-5"_s, 700}}, {{u"G0"_s, u"G0-5"_s}}));
    EXPECT_EQ(f.model.data(f.model.index(0), ProxyListModel::selectedNameRole).toString(), u"G0-5"_s);
    QList<int> rows;
    for (const QList<QVariant> &signal : changed) rows.push_back(signal.at(0).toModelIndex().row());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{0, 2, 4}));
}

// The pin marks the user's own choice only in groups that pick by
// themselves; it follows the stored choices like any other live value.
TEST(ProxyListModel, TheCardsPinTheStoredChoiceOnlyInGroupsThatPickByThemselves) {
    struct Case {
        GroupType type;
        bool pins;
    };
    for (const Case &c : {Case{GroupType::URLTest, true}, Case{GroupType::Fallback, true},
                          Case{GroupType::Selector, false}, Case{GroupType::LoadBalance, false}}) {
        SCOPED_TRACE(int(c.type));
        QList<Group> groups{windowGroup(u"G0"_s, 6)};
        groups[0].type = c.type;
        ProxyListModel model;
        model.setGroups(groups, StringSet(QSet<QString>{u"G0"_s}), 3, 70, 100);
        model.setLookups(windowInputs(groups, {}, {{u"G0"_s, u"G0-4"_s}}));
        const auto pins = [&] {
            QStringList out;
            for (const int item : {2, 4})
                for (const ProxyCardCell &card : model.cards(item))
                    if (card.pinned) out.push_back(card.name);
            return out;
        };
        EXPECT_EQ(pins(), c.pins ? QStringList{u"G0-4"_s} : QStringList{});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setLookups(windowInputs(groups, {}, {{u"G0"_s, u"G0-1"_s}}));
        EXPECT_EQ(pins(), c.pins ? QStringList{u"G0-1"_s} : QStringList{});
        if (c.pins) {
            EXPECT_FALSE(changed.isEmpty());
        }
    }
}

TEST(ProxyListModel, ThePinnedHeaderFollowsTheScroll) {
    WindowFixture f;
    f.model.setLookups(windowInputs(f.groups, {}, {{u"G1"_s, u" G1-2 "_s}}));
    EXPECT_EQ(f.model.pinnedIndex(), -1);  // no scroll position yet
    QSignalSpy pinned(&f.model, &ProxyListModel::pinnedChanged);
    f.model.setScroll(294 + 10);
    EXPECT_EQ(f.model.pinnedIndex(), 1);
    EXPECT_EQ(f.model.pinnedPushUp(), 0);
    EXPECT_EQ(f.model.pinnedName(), u"G1"_s);
    EXPECT_EQ(f.model.pinnedType(), u"Selector"_s);
    EXPECT_EQ(f.model.pinnedSelectedName(), u"G1-2"_s);  // trimmed
    EXPECT_TRUE(f.model.pinnedUnfolded());
    // The next header starts at 588: it pushes during the last 78 before it.
    f.model.setScroll(588 - 30);
    EXPECT_EQ(f.model.pinnedIndex(), 1);
    EXPECT_EQ(f.model.pinnedPushUp(), 48);
    EXPECT_EQ(pinned.size(), 2);
    f.model.setScroll(588 - 30);
    EXPECT_EQ(pinned.size(), 2);  // the same place tells nobody
}

}  // namespace
