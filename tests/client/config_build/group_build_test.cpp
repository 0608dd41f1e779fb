// Proxy groups built from the engine's proxy list, and the log export text.

#include "common/task/encode_logs_task.h"
#include "common/task/to_groups_task.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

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
        st.proxiesData.proxies.insert(s(it.key().c_str()), it.value());
    st.proxiesData.all = {s("b-node"), s("GLOBAL"), s("Proxy"),  s("Missing"), s("Auto"),
                          s("Lower"),  s("Hidden"), s("NoType"), s("DIRECT"),  s("NoAll")};
    st.defaultTestUrl = s("https://default.example");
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
    EXPECT_EQ(namesOf(groups), (QStringList{s("GLOBAL"), s("Proxy"), s("Auto"), s("Hidden"), s("NoAll")}));

    const Group &proxy = groups.at(1);
    EXPECT_EQ(namesOf(proxy), (QStringList{s("b-node"), s("Auto"), s("A-node"), s("DIRECT")}));
    EXPECT_EQ(proxy.type, GroupType::Selector);
    EXPECT_EQ(proxy.now, s("Auto"));
    EXPECT_EQ(proxy.icon, s("i.png"));
    // A member that is a group brings its own selection along.
    EXPECT_EQ(proxy.all.at(1), (Proxy{s("Auto"), s("URLTest"), s("A-node")}));
    EXPECT_EQ(groups.at(3).hidden, true);
    EXPECT_TRUE(groups.at(4).all.isEmpty());
}

TEST(ToGroups, SortsMembers) {
    ComputeGroupsState st = fixture();
    st.sortType = ProxiesSortType::name;
    auto byName = run(st);
    ASSERT_TRUE(byName.isSuccess());
    EXPECT_EQ(namesOf(byName->at(1)), (QStringList{s("A-node"), s("Auto"), s("DIRECT"), s("b-node")}));

    st.sortType = ProxiesSortType::delay;
    st.delayMap[s("https://default.example")] = {{s("b-node"), 300}, {s("A-node"), 50}, {s("DIRECT"), -1}};
    // Auto resolves to A-node and is measured under its own test URL.
    st.delayMap[s("https://t.example")] = {{s("A-node"), 20}};
    auto byDelay = run(st);
    ASSERT_TRUE(byDelay.isSuccess());
    EXPECT_EQ(namesOf(byDelay->at(1)), (QStringList{s("Auto"), s("A-node"), s("b-node"), s("DIRECT")}));
}

TEST(ToGroups, EmptyProxiesGiveNoGroups) {
    ComputeGroupsState st;
    st.proxiesData.all = {s("Proxy"), s("GLOBAL")};
    const auto r = run(st);
    ASSERT_TRUE(r.isSuccess());
    EXPECT_TRUE(r->isEmpty());
}

TEST(ToGroups, MalformedGroupEntryFailsTheTask) {
    ComputeGroupsState st = fixture();
    st.proxiesData.proxies[s("Proxy")]["all"] = "b-node";
    EXPECT_TRUE(run(st).isError());
}

TEST(EncodeLogs, OneLinePerEntryAsStored) {
    const QList<Log> logs{{LogLevel::warning, s("first"), s("2026-01-02 03:04:05")},
                          {LogLevel::debug, s("two\nlines, \"raw\""), s("t")}};
    auto task = encodeLogsTask(logs);
    const auto r = QCoro::waitFor(task);
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(*r, s("Log(logLevel: LogLevel.warning, payload: first, dateTime: 2026-01-02 03:04:05)\n"
                    "Log(logLevel: LogLevel.debug, payload: two\nlines, \"raw\", dateTime: t)"));
    EXPECT_EQ(encodeLogs({}), QString());
}

}  // namespace
