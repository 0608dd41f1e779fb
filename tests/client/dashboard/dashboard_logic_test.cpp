/*
 * Checks the plain functions behind the dashboard, each fed hand-built values and compared with
 * the result expected: power button flags and looks, the status pill, the clock text, node
 * selection, region filtering, subscription links and the figures on the status cards. Most tests
 * walk a table of cases, where one row is one situation and a loop calls the function under test.
 * The small builders at the top make nodes, groups and a delay lookup. No state passes from one
 * test to another, so they can run in any order.
 */
#include "common/utils.h"
#include "views/dashboard/frame/dashboard_figures.h"
#include "views/dashboard/selector/node_selection.h"
#include "views/dashboard/power/power_button_logic.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The default type stands for an ordinary node. Tests pass "URLTest" or "Direct" where the type
// itself decides the result.
Proxy node(const QString &name, const QString &type = u"Shadowsocks"_s) { return Proxy{name, type, std::nullopt}; }

// Leaving out `now` gives a group with no current choice, which is different from a group whose
// choice is an empty string.
Group group(const QString &name, GroupType type, QList<Proxy> members, std::optional<QString> now = {}) {
    Group g;
    g.name = name;
    g.type = type;
    g.all = std::move(members);
    g.now = std::move(now);
    return g;
}

// The table is captured by value, so the returned function stays usable after the argument is
// gone. A name not in the table gives nullopt; value() alone would turn it into a delay of 0, and
// the tests need to tell "not measured" from "0".
DelayOf delays(QMap<QString, qint64> table) {
    return [table](const QString &n) -> std::optional<qint64> {
        if (!table.contains(n)) return std::nullopt;
        return table.value(n);
    };
}

}  // namespace

// Runs each set of inputs through powerFlags and then feeds those flags to powerLookKind, so a
// wrong flag can fail both checks of a row. `what` names the row in the failure message.
TEST(PowerButton, DerivedFlags) {
    struct Case {
        const char *what;
        PowerInputs in;
        PowerFlags out;
        PowerLookKind look;
    };
    using C = CoreStatus;
    // Flags not named in an expected value keep their defaults. The rows pair up: a fetch or group
    // load makes the button busy and not enabled while it is off, but the same inputs with isOn
    // leave it enabled and not busy. A reconnecting link alone sets connecting without active, so
    // the look stays off.
    const Case cases[] = {
        {"off and idle", PowerInputs{.hasProfiles = true, .coreStatus = C::connected}, PowerFlags{.enabled = true},
         PowerLookKind::off},
        {"off during the start-up fetch",
         PowerInputs{.hasProfiles = true, .bootstrapFetching = true, .coreStatus = C::connected},
         PowerFlags{.busy = true}, PowerLookKind::off},
        {"off while groups load", PowerInputs{.hasProfiles = true, .loadingProxies = true, .coreStatus = C::connected},
         PowerFlags{.busy = true}, PowerLookKind::off},
        {"on while a start runs is never busy",
         PowerInputs{.isOn = true,
                     .hasProfiles = true,
                     .bootstrapFetching = true,
                     .startTransaction = true,
                     .loadingProxies = true,
                     .coreStatus = C::connected},
         PowerFlags{.enabled = true, .connecting = true, .active = true}, PowerLookKind::connecting},
        {"a start running from elsewhere is active",
         PowerInputs{.hasProfiles = true, .startTransaction = true, .coreStatus = C::connected},
         PowerFlags{.busy = true, .connecting = true, .active = true}, PowerLookKind::connecting},
        {"live", PowerInputs{.isOn = true, .hasProfiles = true, .isStart = true, .coreStatus = C::connected},
         PowerFlags{.enabled = true, .live = true, .active = true}, PowerLookKind::live},
        {"on but link down", PowerInputs{.isOn = true, .hasProfiles = true, .coreStatus = C::disconnected},
         PowerFlags{.enabled = true, .active = true}, PowerLookKind::on},
        {"link reconnecting while off spins in grey", PowerInputs{.hasProfiles = true, .coreStatus = C::connecting},
         PowerFlags{.enabled = true, .connecting = true}, PowerLookKind::off},
        {"no profiles", PowerInputs{.coreStatus = C::connected}, PowerFlags{}, PowerLookKind::off},
        {"guest set-up",
         PowerInputs{.isOn = true, .hasProfiles = true, .guestProvisioning = true, .coreStatus = C::connected},
         PowerFlags{.active = true}, PowerLookKind::on},
    };
    for (const auto &c : cases) {
        const PowerFlags f = powerFlags(c.in);
        EXPECT_EQ(f, c.out) << c.what;
        EXPECT_EQ(powerLookKind(f), c.look) << c.what;
    }
    EXPECT_EQ(powerLook(PowerLookKind::live).fillTo, QColor(0x0E, 0x7A, 0x4E));
    EXPECT_EQ(powerLook(PowerLookKind::off).fillFrom, QColor(0xD1, 0xD6, 0xDE));  // 35 % towards white
    EXPECT_FALSE(powerLook(PowerLookKind::off).glow);
    // The expected 0.25 is what remains of 0.8 + 0.45 = 1.25 once the whole turn is dropped, which
    // makes the diameter 130 + 22.5 = 152.5.
    EXPECT_DOUBLE_EQ(rippleRing(0.8, 0.45).diameter, 130 + 90 * 0.25);
}

// Fixes which input wins when several could set the pill's label, step and colour.
TEST(PowerButton, StatusPillRows) {
    // Steps and switch info are optional, so a row states only what matters to it. Even a default
    // ConnectSwitchInfo counts as a switch in progress, because the optional then holds a value.
    auto flow = [](ConnectFlowPhase phase, QList<ConnectStepState> steps = {},
                   std::optional<ConnectSwitchInfo> sw = {}) {
        ConnectFlowState f;
        f.phase = phase;
        f.steps = std::move(steps);
        f.switching = std::move(sw);
        return f;
    };
    const ConnectStepState running{ConnectStepId::nodeReach, ConnectStepStatus::running, {}, {}, {}};
    const ConnectStepState done{ConnectStepId::core, ConnectStepStatus::ok, {}, {}, {}};
    using P = ConnectFlowPhase;
    struct Case {
        bool guest, started, live;
        ConnectFlowState flow;
        QString key;
        std::optional<ConnectStepId> step;
        PillColor color;
    };
    // A guest sees the set-up line until live. For others, not started beats even a failed phase,
    // and a node switch beats the running step. A running step is named through `step` with an
    // empty key; with only finished steps the pill falls back to "connecting". In the idle phase,
    // live alone decides between "connecting" and "connected".
    const Case cases[] = {
        {true, false, false, flow(P::checking, {running}), u"settingUpLine"_s, {}, PillColor::blue},
        {true, true, true, flow(P::connected, {done}), u"connected"_s, {}, PillColor::green},
        {false,
         true,
         false,
         flow(P::checking, {running}, ConnectSwitchInfo{}),
         u"connSwitchingNode"_s,
         {},
         PillColor::blue},
        {false, true, false, flow(P::checking, {done, running}), QString(), ConnectStepId::nodeReach, PillColor::blue},
        {false, true, false, flow(P::checking, {done}), u"connecting"_s, {}, PillColor::blue},
        {false, true, true, flow(P::degraded, {done}), u"connPhaseDegraded"_s, {}, PillColor::amber},
        {false, true, true, flow(P::failed, {done}), u"connPhaseFailed"_s, {}, PillColor::error},
        {false, true, false, flow(P::idle), u"connecting"_s, {}, PillColor::blue},
        {false, true, true, flow(P::idle), u"connected"_s, {}, PillColor::green},
        {false, false, false, flow(P::failed, {done}), u"notConnected"_s, {}, PillColor::dimmed},
    };
    for (const auto &c : cases) {
        const StatusPill p = statusPill(c.guest, c.started, c.live, c.flow);
        EXPECT_EQ(p.labelKey, c.key) << c.key.toStdString();
        EXPECT_EQ(p.step, c.step) << c.key.toStdString();
        EXPECT_EQ(p.color, c.color) << c.key.toStdString();
        // hasSteps depends on the list alone, so it is true even in the last row, where the pill
        // says "notConnected".
        EXPECT_EQ(p.hasSteps, !c.flow.steps.isEmpty());
    }
}

TEST(ConnectionTime, TimeText) {
    // Milliseconds are cut, not rounded: 61'999 is 61 whole seconds, 00:01:01. Missing and
    // negative times read as zero. The last two rows meet at the cap: one millisecond below 100
    // hours gives 99:59:59 by itself, and 100 hours is held there.
    const std::pair<std::optional<qint64>, const char *> cases[] = {
        {std::nullopt, "00:00:00"},
        {-5'000, "00:00:00"},
        {0, "00:00:00"},
        {61'999, "00:01:01"},
        {3'600'000, "01:00:00"},
        {99 * 3'600'000LL + 3'599'999, "99:59:59"},
        {100 * 3'600'000LL, "99:59:59"},
    };
    for (const auto &[ms, text] : cases) EXPECT_EQ(Utils::getTimeText(ms), QString::fromUtf8(text));
}

// Fixes the order in which the current node is looked up: the profile's selection map, then the
// engine's group, and for an automatic group its own choice before the measured delays.
TEST(NodeSelector, CurrentNodeResolution) {
    const Group autoGroup = group(u"Auto"_s, GroupType::URLTest, {node(u"A"_s), node(u"B"_s)});
    const QList<Proxy> members{node(u"Auto"_s, u"URLTest"_s), node(u"A"_s), node(u"B"_s)};
    // None of these groups carries a `now`, so a choice in the cases below can come only from the
    // engine's copy, the map or the delays.
    const QList<Group> shown{group(u"GLOBAL"_s, GroupType::Selector, members),
                             group(u"Main"_s, GroupType::Selector, members), autoGroup};
    // Works on a copy of `shown`, so the cases do not affect each other. The indexes rely on the
    // order above: 1 is Main, 2 is Auto.
    auto engine = [&](std::optional<QString> mainNow, std::optional<QString> autoNow) {
        QList<Group> g = shown;
        g[1].now = std::move(mainNow);
        g[2].now = std::move(autoNow);
        return g;
    };
    struct Case {
        const char *what;
        QList<Group> engine;
        QMap<QString, QString> selected;
        QMap<QString, qint64> delays;
        CurrentNode want;
    };
    // With Main set to Auto, the engine's B wins although only A has a delay. Without an engine
    // choice, two delays of 80 give A, the earlier member. When no delay is above 0, the label has
    // no node after it and the name stays "Auto".
    const Case cases[] = {
        {"plain node from the selection map", engine({}, {}), {{u"Main"_s, u"B"_s}}, {}, {u"B"_s, u"B"_s, false, {}}},
        {"no map entry: the engine's choice", engine(u"A"_s, {}), {}, {}, {u"A"_s, u"A"_s, false, {}}},
        {"nothing selected", engine({}, {}), {}, {}, {}},
        {"auto with the engine's choice",
         engine({}, u"B"_s),
         {{u"Main"_s, u"Auto"_s}},
         {{u"A"_s, 5}},
         {u"Auto select · B"_s, u"B"_s, true, u"B"_s}},
        {"auto falls back to the lowest valid delay, earlier on a tie",
         engine({}, {}),
         {{u"Main"_s, u"Auto"_s}},
         {{u"A"_s, 80}, {u"B"_s, 80}},
         {u"Auto select · A"_s, u"A"_s, true, u"A"_s}},
        {"delays 0 and negative never win",
         engine({}, {}),
         {{u"Main"_s, u"Auto"_s}},
         {{u"A"_s, 0}, {u"B"_s, -1}},
         {u"Auto select"_s, u"Auto"_s, true, {}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(currentNode(shown, c.engine, c.selected, u"Auto select"_s, delays(c.delays)), c.want) << c.what;
    // With no groups at all the result is the default value, and the empty delay lookup is not
    // needed.
    EXPECT_EQ(currentNode({}, {}, {}, u"Auto select"_s, {}), CurrentNode{});
}

// Fixes which card wins when several conditions hold at once.
TEST(NodeSelector, SelectorCardCases) {
    // The outcome has three states: true, false and none. The calls below pass the flags in the
    // order guest, done, outcome, empty, fetching, failed.
    auto in = [](bool guest, bool done, std::optional<bool> outcome, bool empty, bool fetching, bool failed) {
        SelectorInputs i;
        i.guestProvisioning = guest;
        i.provisioningDone = done;
        i.provisionOutcome = outcome;
        i.groupsEmpty = empty;
        i.bootstrapFetching = fetching;
        i.bootstrapFailed = failed;
        return i;
    };
    // Every other flag that could pick a card is set too, so this shows that guest provisioning
    // comes first.
    EXPECT_EQ(selectorCard(in(true, true, false, true, true, true)), SelectorCard::provisioning);
    EXPECT_EQ(selectorCard(in(false, true, false, false, false, false)), SelectorCard::provisionSlow);
    EXPECT_EQ(selectorCard(in(false, true, true, false, false, false)), SelectorCard::provisionReady);
    // A warm-up that ended in an error (no outcome) shows no "ready".
    EXPECT_EQ(selectorCard(in(false, true, std::nullopt, false, false, false)), SelectorCard::currentNode);
    EXPECT_EQ(selectorCard(in(false, true, std::nullopt, true, true, false)), SelectorCard::fetching);
    // While a new fetch runs, an earlier failure is not shown; the failure card needs fetching to
    // be false, as in the next check.
    EXPECT_EQ(selectorCard(in(false, false, {}, true, true, true)), SelectorCard::fetching);
    EXPECT_EQ(selectorCard(in(false, false, {}, true, false, true)), SelectorCard::fetchFailed);
    // Once there are groups, neither a running nor a failed fetch hides the current node.
    EXPECT_EQ(selectorCard(in(false, false, {}, false, true, true)), SelectorCard::currentNode);
    EXPECT_EQ(selectorCard(in(false, false, {}, true, false, false)), SelectorCard::noNodes);
}

TEST(NodeSelector, RegionMatching) {
    struct Case {
        const char *name;
        const char *region;
        bool match;
    };
    // Short codes must fill a whole run of letters, in either case: "de01" has the run "de" and
    // matches, while "Ukraine" does not match UK, nor "Australia" the US. "Other" takes names that
    // no listed region claims, so Australia matches it and Sweden does not. An unknown region
    // matches nothing.
    const Case cases[] = {
        {"🇸🇪 Sweden 01", "Germany", false},  // "DE" inside a word
        {"Sweden 01", "Sweden", true},
        {"DE-Frankfurt 02", "Germany", true},
        {"de01", "Germany", true},  // letters end at the digit
        {"Australia 03", "United States", false},
        {"US West", "United States", true},
        {"USA-1", "United States", true},
        {"Ukraine 1", "UK", false},
        {"UK London", "UK", true},
        {"Hong Kong IPLC", "Hong Kong", true},
        {"HongKong02", "Hong Kong", true},
        {"香港 01", "Hong Kong", true},
        {"日本东京", "Japan", true},
        {"turbo-line", "Smart", true},  // longer keywords stay substrings
        {"Australia 03", "Other", true},
        {"Ukraine 1", "Other", true},
        {"Sweden 01", "Other", false},
        {"anything", "All", true},
        {"DE 1", "Atlantis", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(regionMatches(QString::fromUtf8(c.name), QString::fromUtf8(c.region)), c.match)
            << c.name << " / " << c.region;
    }
    const QList<Proxy> proxies{node(u"US 1"_s), node(u"Mars"_s), node(u"JP 2"_s), node(u"US 3"_s)};
    const QList<Proxy> us = filterProxies(proxies, u"United States"_s);
    // Stops the test here on a wrong size, since the next line reads index 1. That line also shows
    // that filtering keeps the list's order.
    ASSERT_EQ(us.size(), 2);
    EXPECT_EQ(us[1].name, u"US 3"_s);
    EXPECT_EQ(filterProxies(proxies, u"Other"_s).size(), 1);
    // Counts the labels, so adding or removing a region means changing this number.
    EXPECT_EQ(regionLabels().size(), 15);
}

TEST(NodeSelector, StripFlag) {
    // Only the `flag` parameter goes; the others keep their order. When it was the sole parameter,
    // the "?" goes with it.
    const std::pair<const char *, const char *> cases[] = {
        {"https://h.test/s?token=1&flag=clash", "https://h.test/s?token=1"},
        {"https://h.test/s?flag=clash&token=1&x=2", "https://h.test/s?token=1&x=2"},
        {"https://h.test/s?flag=clash", "https://h.test/s"},
        {"https://h.test/s", "https://h.test/s"},
        {"http://[::1", "http://[::1"},  // does not parse: unchanged
    };
    for (const auto &[in, want] : cases) EXPECT_EQ(stripFlag(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
    // Two links are the same when they differ only in `flag`; a different token still makes them
    // different subscriptions.
    EXPECT_TRUE(sameSubscriptionUrl(u"https://h.test/s?token=1&flag=x"_s, u"https://h.test/s?token=1"_s));
    EXPECT_TRUE(sameSubscriptionUrl(u"https://h.test/s?flag=x"_s, u"https://h.test/s"_s));
    EXPECT_FALSE(sameSubscriptionUrl(u"https://h.test/s?token=1"_s, u"https://h.test/s?token=2"_s));
}

// Of all the entries, only two names remain. G is listed in GLOBAL alone and drops out, as do the
// automatic group, the plan-expiry notice that poses as a node, and DIRECT. A appears in two
// groups but is kept once, at its first place.
TEST(NodeSelector, SelectableProxiesSkipAutoInfoAndRepeats) {
    const QList<Group> groups{
        group(u"GLOBAL"_s, GroupType::Selector, {node(u"G"_s)}),
        group(u"Main"_s, GroupType::Selector,
              {node(u"Auto"_s, u"URLTest"_s), node(u"A"_s), node(u"套餐到期"_s), node(u"DIRECT"_s, u"Direct"_s)}),
        group(u"Second"_s, GroupType::Selector, {node(u"A"_s), node(u"B"_s)}),
    };
    QStringList names;
    for (const auto &p : selectableProxies(groups)) names.append(p.name);
    EXPECT_EQ(names, (QStringList{u"A"_s, u"B"_s}));
}

TEST(StatusCards, Figures) {
    // The speeds come from the last sample and the totals from the separate argument. 1536 gives
    // 1.5KB/s. 1048575 is one byte short of a megabyte and rounds to 1024KB/s without moving up a
    // unit. 1024 to the fifth power stays at 1024TB because TB is the largest unit used.
    const QList<Traffic> samples{{1024, 0}, {1536, 1048575}};
    const TrafficBarFigures bar = trafficBarFigures(samples, Traffic{1024.0 * 1024 * 1024 * 1024 * 1024, 1023});
    EXPECT_EQ(bar, (TrafficBarFigures{u"1.5KB/s"_s, u"1024TB"_s, u"1024KB/s"_s, u"1023B"_s}));
    EXPECT_EQ(trafficBarFigures({}, {}), (TrafficBarFigures{u"0B/s"_s, u"0B"_s, u"0B/s"_s, u"0B"_s}));
    // No traffic gives equal shares of 1, not 0 and 0.
    EXPECT_EQ(donutShares({}), (DonutShares{1, 1}));

    const QList<QPointF> points = speedPoints(samples);
    // Two zero points lead the curve, then each sample adds one point with both directions summed:
    // 1024 + 0, then 1536 + 1048575. With no samples only the two leading points remain.
    EXPECT_EQ(points, (QList<QPointF>{{0, 0}, {1, 0}, {2, 1024}, {3, 1536 + 1048575}}));
    EXPECT_EQ(speedPoints({}).size(), 2);
    EXPECT_EQ(speedHeader({}), u"↑ 0B/s   ↓ 0B/s"_s);

    // A missing engine figure adds nothing. Text from the engine may have spaces or a line break
    // around the number, so " 2048\n" gives 100 + 2048 = 2148, while text that is not a number
    // counts as 0.
    EXPECT_EQ(memorySum(100, std::nullopt), 100);
    EXPECT_EQ(memorySum(100, engineMemoryOf(u" 2048\n"_s)), 2148);
    EXPECT_EQ(engineMemoryOf(u"lots"_s), 0);
    // This reads the real memory of the test process, which varies by run, so only its sign can be
    // checked.
    EXPECT_GT(ownResidentMemory(), 0);

    // Exactly two letters, in either case, become a flag. Other lengths, digits and signs come
    // back unchanged.
    const std::pair<const char *, const char *> flags[] = {
        {"us", "🇺🇸"}, {"GB", "🇬🇧"}, {"GBR", "GBR"}, {"usa", "usa"}, {"", ""}, {"1A", "1A"}, {"<b", "<b"},
    };
    for (const auto &[code, want] : flags) EXPECT_EQ(countryFlag(QString::fromUtf8(code)), QString::fromUtf8(want));

    // No value yet means the address is still being looked up; an empty string means the lookup
    // ended without one.
    EXPECT_EQ(intranetLine(std::nullopt), IntranetLine::loading);
    EXPECT_EQ(intranetLine(u""_s), IntranetLine::noNetwork);
    EXPECT_EQ(intranetLine(u"10.0.0.2"_s), IntranetLine::address);
}
