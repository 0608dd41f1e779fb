#include "app/container_fixture.h"

#include "views/dashboard/nodes/node_list_model.h"
#include "views/dashboard/power/power_button_controller.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

Proxy modelNode(const QString &name, const QString &type = u"Shadowsocks"_s) { return Proxy{name, type, std::nullopt}; }

Group modelGroup(const QString &name, GroupType type, QList<Proxy> members) {
    Group g;
    g.name = name;
    g.type = type;
    g.all = std::move(members);
    return g;
}

QStringList titles(const QList<NodeRow> &rows) {
    QStringList out;
    for (const auto &r : rows) out.append(r.title);
    return out;
}

}  // namespace

TEST(NodeRows, RankingMarksAndWrappers) {
    NodeListInputs in;
    in.region = u"All"_s;
    const Group main =
        modelGroup(u"Main"_s, GroupType::Selector,
                   {modelNode(u"Auto"_s, u"URLTest"_s), modelNode(u"US 1"_s), modelNode(u"US 2"_s),
                    modelNode(u"JP 3"_s), modelNode(u"DE wrapped"_s, u"Selector"_s), modelNode(u"US 4"_s)});
    in.groups = {main};
    in.engineGroups = {
        main, modelGroup(u"Auto"_s, GroupType::URLTest, {modelNode(u"US 1"_s), modelNode(u"US 2"_s)}),
        modelGroup(u"DE wrapped"_s, GroupType::Selector, {modelNode(u"__wr:DE wrapped#1"_s, u"Vmess"_s)})};
    in.selectedMap = {{u"Main"_s, u"US 2"_s}};
    NodeRankPorts ports;
    ports.delayOf = [](const QString &n) -> std::optional<qint64> {
        if (n == u"US 1"_s) return -1;  // failed: last, even with a good probe record
        if (n == u"US 2"_s) return 300;
        if (n == u"JP 3"_s) return 120;
        return std::nullopt;
    };
    ports.recordOf = [](const QString &n) -> std::optional<NodeProbeRecord> {
        if (n == u"US 1"_s) return NodeProbeRecord{true, 40, {}};
        if (n == u"US 4"_s) return NodeProbeRecord{false, -1, {}};
        return std::nullopt;
    };

    QList<NodeRow> rows = buildNodeRows(in, ports);
    EXPECT_EQ(titles(rows), (QStringList{u"Auto"_s, u"JP 3"_s, u"US 2"_s, u"DE wrapped"_s, u"US 1"_s, u"US 4"_s}));
    EXPECT_TRUE(rows[0].first);
    EXPECT_EQ(rows[0].via, u"US 2"_s);  // the lowest valid delay among its members
    EXPECT_TRUE(rows[2].selected);
    EXPECT_EQ(rows[3].subtitle, u"Vmess"_s);  // the wrapper is listed, typed by its first route entry
    EXPECT_TRUE(rows[5].blocked && rows[5].dimmed && rows[5].blockedLegend);

    in.pinned = u"US 4"_s;
    rows = buildNodeRows(in, ports);
    EXPECT_EQ(rows[1].title, u"US 4"_s);
    EXPECT_TRUE(rows[1].pinned);
    EXPECT_TRUE(rows[0].dimmed);
    EXPECT_FALSE(rows[0].selected);
    EXPECT_TRUE(rows[0].via.isEmpty());

    in.pinned.clear();
    in.region = u"United States"_s;
    EXPECT_EQ(titles(buildNodeRows(in, ports)), (QStringList{u"US 2"_s, u"US 1"_s, u"US 4"_s}));
    in.region = u"Korea"_s;
    EXPECT_TRUE(buildNodeRows(in, ports).isEmpty());

    // The current mode's list carries no selection: the engine's group has it.
    in.region = u"All"_s;
    in.selectedMap.clear();
    in.engineGroups[0].now = u"JP 3"_s;
    rows = buildNodeRows(in, ports);
    EXPECT_TRUE(rows[1].selected) << rows[1].title.toStdString();
    EXPECT_FALSE(rows[2].selected);
}

// Each group gets a card of its own, its name above it when there are
// several: the card's first and last rows say where it starts and ends.
TEST(NodeRows, EachGroupHasItsOwnCard) {
    NodeListInputs in;
    in.region = u"All"_s;
    in.groups = {modelGroup(u"Main"_s, GroupType::Selector, {modelNode(u"US 1"_s), modelNode(u"US 2"_s)}),
                 modelGroup(u"Games"_s, GroupType::Selector, {modelNode(u"JP 1"_s)})};
    in.engineGroups = in.groups;
    NodeRankPorts ports;
    ports.delayOf = [](const QString &) -> std::optional<qint64> { return std::nullopt; };
    const auto marks = [&] {
        QStringList out;
        for (const NodeRow &r : buildNodeRows(in, ports))
            out.append(r.title + (r.groupTitle ? u" titled"_s : u""_s) + (r.first ? u" first"_s : u""_s) +
                       (r.last ? u" last"_s : u""_s));
        return out;
    };
    EXPECT_EQ(marks(), (QStringList{u"US 1 titled first"_s, u"US 2 last"_s, u"JP 1 titled first last"_s}));

    in.groups.removeLast();  // one group: no name above its card
    EXPECT_EQ(marks(), (QStringList{u"US 1 first"_s, u"US 2 last"_s}));
}

// Before the user picks a node, the row the engine uses is marked: the list's
// group holds an empty selection (as the current mode's list makes it) and
// the profile's map none or an empty one.
TEST(NodeRows, WithoutAPickTheEnginesCurrentNodeIsMarked) {
    struct Case {
        const char *what;
        QMap<QString, QString> selectedMap;
        std::optional<QString> listNow;
        std::optional<QString> engineNow;
        QString expected;  // the one selected row; empty: none
    };
    const Case cases[] = {
        {"no map entry, empty list selection", {}, QString(), u"US 2"_s, u"US 2"_s},
        {"an empty map entry", {{u"Main"_s, QString()}}, QString(), u"US 2"_s, u"US 2"_s},
        {"no list selection at all", {}, std::nullopt, u"US 2"_s, u"US 2"_s},
        {"the map wins over the engine", {{u"Main"_s, u"US 1"_s}}, QString(), u"US 2"_s, u"US 1"_s},
        {"the list's own selection before the engine's", {}, u"US 1"_s, u"US 2"_s, u"US 1"_s},
        {"nobody has one", {}, QString(), std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NodeListInputs in;
        in.region = u"All"_s;
        Group listed = modelGroup(u"Main"_s, GroupType::Selector, {modelNode(u"US 1"_s), modelNode(u"US 2"_s)});
        listed.now = c.listNow;
        Group engine = listed;
        engine.now = c.engineNow;
        in.groups = {listed};
        in.engineGroups = {engine};
        in.selectedMap = c.selectedMap;
        NodeRankPorts ports;
        ports.delayOf = [](const QString &) -> std::optional<qint64> { return std::nullopt; };
        QStringList selected;
        for (const NodeRow &r : buildNodeRows(in, ports))
            if (r.selected) selected.append(r.title);
        EXPECT_EQ(selected, c.expected.isEmpty() ? QStringList{} : QStringList{c.expected});
    }
}

TEST(NodeListModel, RanksOnlyOnItsTriggers) {
    ContainerFixture f;
    auto &c = f.c();
    const Group main = modelGroup(u"Main"_s, GroupType::Selector, {modelNode(u"US 1"_s), modelNode(u"US 2"_s)});
    c.app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{main}));
    f.drain();
    NodeRankPorts ports;
    ports.delayOf = [&c](const QString &n) { return c.lookups.getDelayProvider(DelayKey{n, std::nullopt}).value(); };
    NodeListModel model(c, u"United States"_s, ports);
    f.drain();
    model.refresh();
    ASSERT_EQ(titles(model.rows()), (QStringList{u"US 1"_s, u"US 2"_s}));
    const quint64 before = model.ranks();

    // A delay arriving re-ranks nothing, however much it would move the row.
    c.app.setDelay(c.config.appSettingProvider.value().testUrl, u"US 2"_s, 50);
    f.drain();
    model.refresh();
    EXPECT_EQ(model.ranks(), before);
    EXPECT_EQ(titles(model.rows()), (QStringList{u"US 1"_s, u"US 2"_s}));

    // The sort counter (bumped after a test of all) does, and reads the delays then.
    c.app.sortNumProvider.set(c.app.sortNumProvider.value() + 1);
    f.drain();
    model.refresh();
    EXPECT_EQ(model.ranks(), before + 1);
    EXPECT_EQ(titles(model.rows()), (QStringList{u"US 2"_s, u"US 1"_s}));

    // The pin and the probe records do too.
    c.config.appSettingProvider.update([](AppSettingProps p) {
        p.lockedNode = u"US 1"_s;
        return p;
    });
    f.drain();
    model.refresh();
    EXPECT_EQ(model.ranks(), before + 2);
    EXPECT_EQ(titles(model.rows()).first(), u"US 1"_s);
    model.rankingInputsChanged();
    f.drain();
    EXPECT_EQ(model.ranks(), before + 3);
}

TEST(PowerButtonController, DebouncedPressReachesTheStartRoad) {
    ContainerFixture f;
    auto &c = f.c();
    c.profiles.cell().set(QList<Profile>{Profile{}});
    c.app.coreStatusProvider.set(CoreStatus::connected);
    c.config.networkSettingProvider.update([](NetworkProps p) {
        p.systemProxy = false;
        return p;
    });
    int captures = 0, starts = 0, stops = 0;
    StartOutcome outcome = StartOutcome::refusedStale;
    PowerButtonController::Road road;
    road.captureConnectClick = [&] { ++captures; };
    road.safeStart = [&]() -> QCoro::Task<StartOutcome> {
        ++starts;
        co_return outcome;
    };
    road.stop = [&]() -> QCoro::Task<> {
        ++stops;
        co_return;
    };
    auto button = std::make_unique<PowerButtonController>(c, f.debouncer, road);
    // The cells reach the button through queued listeners: on a loaded machine
    // a fixed number of event-loop rounds did not always bring them.
    ASSERT_TRUE(f.waitFor([&] { return button->enabled(); }));

    // Two presses within the wait: no start, one stop; the proxy setting stays on.
    button->press();
    EXPECT_TRUE(button->isOn());
    EXPECT_TRUE(c.config.networkSettingProvider.value().systemProxy);
    button->press();
    EXPECT_FALSE(button->isOn());
    f.clock.advance(300ms);
    f.drain();
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(captures, 1);

    // A press whose page is gone by the time the wait ends still starts; a
    // refused start turns the intent back off while the proxy is not running.
    button->press();
    f.clock.advance(299ms);
    f.drain();
    EXPECT_EQ(starts, 0);
    f.clock.advance(1ms);
    f.drain();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(button->isOn());

    outcome = StartOutcome::alreadyInFlight;
    button->press();
    f.clock.advance(300ms);
    f.drain();
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(button->isOn());

    // The engine link dropping before the proxy ran turns the button off.
    c.app.coreStatusProvider.set(CoreStatus::disconnected);
    f.drain();
    EXPECT_FALSE(button->isOn());
}

TEST(PowerButtonController, PressesIgnoredWhileNotEnabled) {
    ContainerFixture f;
    auto &c = f.c();
    int starts = 0;
    PowerButtonController::Road road;
    road.safeStart = [&]() -> QCoro::Task<StartOutcome> {
        ++starts;
        co_return StartOutcome::started;
    };
    PowerButtonController button(c, f.debouncer, road);
    button.press();  // no profiles
    f.clock.advance(300ms);
    f.drain();
    EXPECT_FALSE(button.isOn());
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(button.timeText(), u"00:00:00"_s);
}
