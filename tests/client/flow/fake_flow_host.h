/*
 * Answers the connect flow's calls from plain public members: a test sets fields, lets the flow
 * run, then reads the counters and lists the calls left behind. A switch made through the fake
 * node switch writes into the fake nodes, so the flow reads the new selection back on its next
 * look; the other fakes share no state. Where an answer comes from a callable returning an
 * optional, an empty one parks the coroutine on that fake's pending completer, as a reply that
 * doesn't arrive. The host must outlive whatever uses its roles.
 */
#pragma once

// The application as the connect flow's tests fake it: one in-process fake of
// each of the flow's roles, with state the test sets, engine and system
// operations that answer at once (or when the test completes them), and every
// report kept for inspection. FakeFlowHost holds one of each and hands the
// manager their roles.

#include "common/completer.h"
#include "manager/connect_flow/flow_roles.h"
#include "manager/connect_flow/connect_flow_manager.h"
#include "manager/forced_node/forced_node_state.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <map>
#include <stdexcept>
#include <vector>

class FakeFlowEngine final : public FlowEngine {
public:
    bool started = true;
    CoreStatus status = CoreStatus::connected;
    bool isExiting = false;
    bool tun = false;
    int port = 7890;
    // Delay per node: a value above 0 answers, anything else fails; none: the test never answers.
    std::function<std::optional<qint64>(const QString &node)> delayOf = [](const QString &) { return 80; };
    int restarts = 0;
    // Nothing here completes it. A test must leave it pending, because the code after the wait in
    // getDelay() reads the delay, and there is none in that case.
    Completer<bool> never;

    bool isStarted() const override { return started; }
    CoreStatus coreStatus() const override { return status; }
    bool exiting() const override { return isExiting; }
    bool tunEnabled() const override { return tun; }
    int mixedPort() const override { return port; }
    QString testUrl() const override { return QStringLiteral("http://test/generate_204"); }
    // delayOf is asked again on each call, so a test can change a node's answer between rounds. A
    // result of 80 gives a Delay with value 80 and no error; 0 or -1 still fills in the value but
    // adds the timeout text.
    QCoro::Task<Delay> getDelay(QString url, QString node) override {
        const auto v = delayOf(node);
        if (!v) co_await never;
        Delay d;
        d.name = node;
        d.url = url;
        d.value = *v;
        if (*v <= 0) d.err = QStringLiteral("dial tcp: i/o timeout");
        co_return d;
    }
    QCoro::Task<> restartCore() override {
        // Only the count moves: started and status keep what the test set, so an engine that
        // should come back differently must be changed by the test.
        ++restarts;
        co_return;
    }
};

// Two views of one choice live here: selection is what the profile holds, and the now field of
// each entry in groupList is what the engine reports. Tests can set them apart; select() brings
// them together.
class FakeFlowNodes final : public FlowNodes {
public:
    QList<Group> groupList;
    QMap<QString, QString> selection;
    QString locked;
    bool smartSwitch = true;
    QSet<QString> excluded;

    QList<Group> groups() const override { return groupList; }
    QMap<QString, QString> selectedMap() const override { return selection; }
    QString profileSelection(const QString &group) const override { return selection.value(group); }
    QString lockedNode() const override { return locked; }
    bool smartSwitchNode() const override { return smartSwitch; }
    bool isHardExcluded(const QString &node) const override { return excluded.contains(node); }

    // The engine's groups follow a selection.
    void select(const QString &group, const QString &node) {
        // operator[] adds the group if it is new, while groupList only changes where a name
        // matches. Selecting in an unknown group therefore leaves a selection with no group behind
        // it, and the node isn't checked against the members.
        selection[group] = node;
        for (Group &g : groupList)
            if (g.name == group) g.now = node;
    }
};

// Moves the fake nodes' selection.
class FakeFlowNodeSwitch final : public FlowNodeSwitch {
public:
    explicit FakeFlowNodeSwitch(FakeFlowNodes &nodes) : _nodes(nodes) {}

    bool changeOk = true;
    std::vector<std::pair<QString, QString>> switches;  // group, node
    int releases = 0;

    QCoro::Task<bool> changeProxyCoreOnly(QString group, QString node, std::function<bool()>) override {
        co_return change(group, node);
    }
    QCoro::Task<bool> changeProxyUnified(QString group, QString node, std::function<bool()>, bool) override {
        co_return change(group, node);
    }
    void releaseConnections() override { ++releases; }
    void updateGroupsDebounce() override {}
    void clearAutoGroupPin() override {}
    // Touches the stored choice alone. The group's now field and switches stay as they were, so a
    // test can tell a saved selection from a real switch.
    void persistSelection(QString group, QString node) override { _nodes.selection[group] = node; }

private:
    // Both ways of changing a node end here, so switches keeps them in one call order. The attempt
    // is listed before changeOk is looked at, so a refused change is recorded too.
    bool change(const QString &group, const QString &node) {
        switches.emplace_back(group, node);
        if (changeOk) _nodes.select(group, node);
        return changeOk;
    }

    FakeFlowNodes &_nodes;
};

class FakeFlowSystem final : public FlowSystem {
public:
    bool helper = true;
    bool helperThrows = false;
    AuthorizeCode authorize = AuthorizeCode::success;
    std::optional<QString> tunIp = QStringLiteral("198.18.0.1");
    // None: the settings cannot be read.
    std::optional<bool> proxyApplied = true;
    // Data probe per route; none: the probe never answers.
    std::function<std::optional<DataProbeResult>(ProbeVia)> probe = [](ProbeVia) {
        DataProbeResult r;
        r.ok = true;
        r.bytes = 16384;
        r.ms = 120;
        return std::optional<DataProbeResult>(r);
    };
    int proxyStarts = 0;
    int authorizations = 0;
    Completer<bool> never;

    QCoro::Task<bool> helperRunning() override {
        if (helperThrows) throw std::runtime_error("hook failed");
        co_return helper;
    }
    QCoro::Task<AuthorizeCode> authorizeCore() override {
        ++authorizations;
        co_return authorize;
    }
    QCoro::Task<std::optional<QString>> detectRivalVpnAdapter() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> findOwnTunAdapterIp() override { co_return tunIp; }
    // Three outcomes come from one optional: none gives an error result, while true and false are
    // both successful reads. A caller must check that the read worked before it uses the value.
    QCoro::Task<Result<bool>> systemProxyApplied(int) override {
        if (!proxyApplied) co_return Result<bool>::error(QStringLiteral("system proxy settings unreadable"));
        co_return Result<bool>::success(*proxyApplied);
    }
    // Reports success but leaves proxyApplied alone, so a test can have a reclaim that was
    // accepted and still doesn't show in the settings.
    bool startProxy(int) override {
        ++proxyStarts;
        return true;
    }
    // The time limit is ignored, so with no answer from probe the task stays pending and the
    // caller has to end the wait by its own clock.
    QCoro::Task<DataProbeResult> probeRealData(ProbeVia via, int, std::chrono::milliseconds) override {
        const auto r = probe(via);
        if (!r) co_await never;
        co_return *r;
    }
};

class FakeFlowScreen final : public FlowScreen {
public:
    int pagesOpened = 0;
    QStringList notices;
    std::optional<ConnectSwitchInfo> switchNotice;
    bool stuck = false;

    void openProxiesPage() override { ++pagesOpened; }
    void showNotifier(QString message) override { notices.append(message); }
    void setSwitchNotice(std::optional<ConnectSwitchInfo> info) override { switchNotice = std::move(info); }
    void setDataStuck(bool s) override { stuck = s; }
    bool dataStuck() const override { return stuck; }
};

class FakeFlowReports final : public FlowReports {
public:
    std::vector<Json> telemetry;
    std::vector<std::pair<QString, Json>> analytics;
    std::vector<ReportStep> reports;

    void queueTelemetryEvent(Json event) override { telemetry.push_back(std::move(event)); }
    void trackAnalytics(QString name, Json properties) override { analytics.emplace_back(name, std::move(properties)); }
    void trackTrafficDay() override {}
    void recordReport(ReportStep step) override { reports.push_back(std::move(step)); }
    QString newFlowId() override { return QStringLiteral("0123456789abcdef0123456789abcdef"); }

    [[nodiscard]] std::vector<ReportStep> reportsOf(const QString &step) const {
        std::vector<ReportStep> out;
        for (const auto &r : reports)
            if (r.step == step) out.push_back(r);
        return out;
    }
    // Events need an "e" key, because operator[] on a const Json neither adds a missing key nor
    // offers a fallback.
    [[nodiscard]] std::vector<Json> telemetryOf(const char *name) const {
        std::vector<Json> out;
        for (const auto &e : telemetry)
            if (e["e"] == name) out.push_back(e);
        return out;
    }
};

// A smart selection that offers the first candidate, unverified, and never
// switches by itself.
class FakeFlowSmart final : public FlowSmart {
public:
    bool nodeProbeThrows = false;
    // The verdict per node; none: the probe never answers.
    std::function<std::optional<NodeProbeVerdict>(const QString &)> nodeProbe = [](const QString &) {
        return std::optional<NodeProbeVerdict>(NodeProbeVerdict{true, {}, GwLayer::none});
    };
    // When set, probes go here instead (a test that measures on a real engine).
    std::function<QCoro::Task<NodeProbeVerdict>(QString)> probeTask;
    QList<QStringList> explored;  // the candidates of each exploration
    Completer<bool> never;

    // The order decides which setting wins: the throw first, then probeTask, and nodeProbe only
    // when neither is set.
    QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<bool()>) override {
        if (nodeProbeThrows) throw std::runtime_error("hook failed");
        if (probeTask) {
            QCoro::Task<NodeProbeVerdict> probing = probeTask(std::move(node));
            co_return co_await std::move(probing);
        }
        const auto v = nodeProbe(node);
        if (!v) co_await never;
        co_return *v;
    }
    QCoro::Task<RoutePick> pickBest(QStringList candidates, QSet<QString>) override {
        co_return RoutePick{std::nullopt, candidates.value(0)};
    }
    std::optional<bool> freshRecord(const QString &) const override { return std::nullopt; }
    QCoro::Task<bool> maybeSmartSwitch(ConnectFailReason) override { co_return false; }
    void recheckNode(QString, QString) override {}
    void exploreOne(QStringList candidates) override { explored.append(candidates); }
    bool switchingSuspended() const override { return false; }
    void onSmartSwitchReset() override {}
    void onSmartSessionEnd() override {}
};

struct FakeFlowHost {
    FakeFlowEngine engine;
    FakeFlowNodes nodes;
    FakeFlowNodeSwitch switcher{nodes};
    FakeFlowSystem system;
    FakeFlowScreen screen;
    FakeFlowReports reports;
    FakeFlowSmart smart;

    // The braces fill ConnectFlowRoles by position, so this order has to follow its fields. The
    // result refers back into this host, which therefore can't be moved or dropped while a manager
    // uses it.
    [[nodiscard]] ConnectFlowRoles roles() { return {engine, nodes, switcher, system, screen, reports, smart}; }
};

// The stored form of forced nodes, in memory.
class MemoryForceStore final : public NodeForceStore {
public:
    std::optional<QString> text;
    int writes = 0;
    QCoro::Task<std::optional<QString>> read() override { co_return text; }
    QCoro::Task<> write(QString t) override {
        ++writes;
        text = t;
        co_return;
    }
    QCoro::Task<> remove() override {
        ++writes;
        text.reset();
        co_return;
    }
};

inline Group groupOf(const QString &name, GroupType type, const QStringList &members, const QString &now) {
    Group g;
    g.name = name;
    g.type = type;
    for (const QString &m : members) {
        Proxy p;
        p.name = m;
        p.type = QStringLiteral("Shadowsocks");
        g.all.append(p);
    }
    g.now = now;
    return g;
}
