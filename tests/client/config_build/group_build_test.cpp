// Proxy groups built from the engine's proxy list, and the log export text.

#include "common/task/engine/encode_logs_task.h"
#include "common/task/engine/to_groups_task.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace {

// Builds proxy groups from a canned engine reply and checks which entries become groups, in what
// order and with which members; a last test checks the text made from a list of log entries.
// fixture() returns a new state by value, so a test can change its copy before passing it to
// run(), which waits for the coroutine and returns its Result. The two namesOf() overloads reduce
// members or groups to name lists, so one comparison covers both content and order.
QString u8text(const char *t) { return QString::fromUtf8(t); }

QStringList namesOf(const Group &g) {
    QStringList out;
    for (const Proxy &p : g.all) out.push_back(p.name);
    return out;
}
QStringList namesOf(const QList<Group> &groups) {
    QStringList out;
    for (const Group &g : groups) out.push_back(g.name);
    return out;
}

// The engine's reply in the wrapped shape: nodes, built-ins and groups all
// listed in "all".
ComputeGroupsState fixture() {
    const Json proxies = Json::parse(R"({
        "b-node": {"name": "b-node", "type": "Shadowsocks"},
        "A-node": {"name": "A-node", "type": "Vmess"},
        "c-node": {"name": "c-node", "type": "Trojan"},
        "DIRECT": {"name": "DIRECT", "type": "Direct"},
        "Auto": {"name": "Auto", "type": "URLTest", "all": ["c-node", "A-node"], "now": "A-node",
                 "testUrl": "https://t.example"},
        "Proxy": {"name": "Proxy", "type": "Selector", "all": ["b-node", "gone", "Auto", "A-node", "DIRECT"],
                  "now": "Auto", "icon": "i.png"},
        "Hidden": {"name": "Hidden", "type": "Selector", "all": ["c-node"], "hidden": true},
        "GLOBAL": {"name": "GLOBAL", "type": "Selector", "all": ["Proxy", "Auto", "DIRECT"], "now": "Proxy"},
        "Lower": {"name": "Lower", "type": "select", "all": ["c-node"]},
        "NoType": {"name": "NoType", "all": ["c-node"]},
        "NoAll": {"name": "NoAll", "type": "Fallback", "all": null}
    })");
    ComputeGroupsState st;
    for (auto it = proxies.begin(); it != proxies.end(); ++it)
        st.proxiesData.proxies.insert(u8text(it.key().c_str()), it.value());
    // This list sets the group order. "Missing" has no entry and must be skipped, while A-node and
    // c-node have entries but are left out here: A-node still shows up in Proxy, so members are
    // looked up among the entries, not in this list.
    st.proxiesData.all = {u8text("b-node"), u8text("GLOBAL"), u8text("Proxy"),  u8text("Missing"), u8text("Auto"),
                          u8text("Lower"),  u8text("Hidden"), u8text("NoType"), u8text("DIRECT"),  u8text("NoAll")};
    // Proxy has no testUrl, so the delays of its plain nodes are looked up under this one.
    st.defaultTestUrl = u8text("https://default.example");
    return st;
}

Result<QList<Group>> run(ComputeGroupsState st) {
    auto task = toGroupsTask(std::move(st));
    return QCoro::waitFor(task);
}

TEST(ToGroups, KeepsGroupTypesInEngineOrderWithKnownMembers) {
    const auto r = run(fixture());
    ASSERT_TRUE(r.isSuccess()) << r.message.toStdString();
    const QList<Group> &groups = *r;
    // Nodes, lower-case profile spellings, entries without a type and names
    // without an entry are no groups; hidden groups and GLOBAL are.
    EXPECT_EQ(namesOf(groups),
              (QStringList{u8text("GLOBAL"), u8text("Proxy"), u8text("Auto"), u8text("Hidden"), u8text("NoAll")}));

    const Group &proxy = groups.at(1);
    // "gone" has no entry and drops out; the other four keep the order of Proxy's own list.
    EXPECT_EQ(namesOf(proxy), (QStringList{u8text("b-node"), u8text("Auto"), u8text("A-node"), u8text("DIRECT")}));
    EXPECT_EQ(proxy.type, GroupType::Selector);
    EXPECT_EQ(proxy.now, u8text("Auto"));
    EXPECT_EQ(proxy.icon, u8text("i.png"));
    // A member that is a group brings its own selection along.
    EXPECT_EQ(proxy.all.at(1), (Proxy{u8text("Auto"), u8text("URLTest"), u8text("A-node")}));
    EXPECT_EQ(groups.at(3).hidden, true);
    // A null "all" still makes a group, just one without members.
    EXPECT_TRUE(groups.at(4).all.isEmpty());
}

TEST(ToGroups, SortsMembers) {
    ComputeGroupsState st = fixture();
    st.sortType = ProxiesSortType::name;
    auto byName = run(st);
    ASSERT_TRUE(byName.isSuccess());
    // Upper case sorts before lower case, so b-node lands after DIRECT; ignoring case would put it
    // third.
    EXPECT_EQ(namesOf(byName->at(1)),
              (QStringList{u8text("A-node"), u8text("Auto"), u8text("DIRECT"), u8text("b-node")}));

    st.sortType = ProxiesSortType::delay;
    st.delayMap[u8text("https://default.example")] = {
        {u8text("b-node"), 300}, {u8text("A-node"), 50}, {u8text("DIRECT"), -1}};
    // Auto resolves to A-node and is measured under its own test URL.
    st.delayMap[u8text("https://t.example")] = {{u8text("A-node"), 20}};
    auto byDelay = run(st);
    ASSERT_TRUE(byDelay.isSuccess());
    // Auto counts 20, A-node 50 and b-node 300; the -1 of DIRECT goes last instead of passing as
    // the smallest delay.
    EXPECT_EQ(namesOf(byDelay->at(1)),
              (QStringList{u8text("Auto"), u8text("A-node"), u8text("b-node"), u8text("DIRECT")}));
}

TEST(ToGroups, EmptyProxiesGiveNoGroups) {
    ComputeGroupsState st;
    st.proxiesData.all = {u8text("Proxy"), u8text("GLOBAL")};
    const auto r = run(st);
    ASSERT_TRUE(r.isSuccess());
    EXPECT_TRUE(r->isEmpty());
}

TEST(ToGroups, MalformedGroupEntryFailsTheTask) {
    ComputeGroupsState st = fixture();
    // A string where a list belongs fails the whole task, unlike the null of NoAll, which leaves
    // an empty group.
    st.proxiesData.proxies[u8text("Proxy")]["all"] = "b-node";
    EXPECT_TRUE(run(st).isError());
}

TEST(EncodeLogs, OneLinePerEntryAsStored) {
    const QList<Log> logs{{LogLevel::warning, u8text("first"), u8text("2026-01-02 03:04:05")},
                          {LogLevel::debug, u8text("two\nlines, \"raw\""), u8text("t")}};
    auto task = encodeLogsTask(logs);
    const auto r = QCoro::waitFor(task);
    ASSERT_TRUE(r.isSuccess());
    // Entries are joined by a line feed with none at the end, and the payload goes in unescaped:
    // its own line feed makes the two entries span three lines.
    EXPECT_EQ(*r, u8text("Log(logLevel: LogLevel.warning, payload: first, dateTime: 2026-01-02 03:04:05)\n"
                         "Log(logLevel: LogLevel.debug, payload: two\nlines, \"raw\", dateTime: t)"));
    EXPECT_EQ(encodeLogs({}), QString());
}

}  // namespace
