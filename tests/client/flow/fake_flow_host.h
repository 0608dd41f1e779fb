#pragma once

// An in-process application for the connect-flow manager: state the test
// sets, engine and system operations that answer at once (or when the test
// completes them), and every report kept for inspection.

#include "common/completer.h"
#include "manager/connect_flow/connect_flow_manager.h"
#include "manager/forced_node/forced_node_state.h"

#include <QHash>
#include <QList>

#include <map>
#include <stdexcept>
#include <vector>

class FakeFlowHost final : public ConnectFlowHost {
public:
    bool started = true;
    CoreStatus status = CoreStatus::connected;
    QList<Group> groupList;
    QMap<QString, QString> selection;
    int port = 7890;
    bool tun = false;
    bool smartSwitch = true;
    QString locked;
    bool isExiting = false;
    bool helper = true;
    std::optional<QString> tunIp = QStringLiteral("198.18.0.1");
    bool proxyApplied = true;
    AuthorizeCode authorize = AuthorizeCode::success;
    bool changeOk = true;
    bool stuck = false;
    bool helperThrows = false;
    bool nodeProbeThrows = false;

    // Delay per node: a value above 0 answers, anything else fails; absent nodes never answer.
    std::function<std::optional<qint64>(const QString &node)> delayOf = [](const QString &) { return 80; };
    // Data probe per route; none: the probe never answers.
    std::function<std::optional<DataProbeResult>(ProbeVia)> probe = [](ProbeVia) {
        DataProbeResult r;
        r.ok = true;
        r.bytes = 16384;
        r.ms = 120;
        return std::optional<DataProbeResult>(r);
    };
    std::function<std::optional<NodeProbeVerdict>(const QString &)> nodeProbe = [](const QString &) {
        return std::optional<NodeProbeVerdict>(NodeProbeVerdict{true, {}, GwLayer::none});
    };

    int restarts = 0;
    int proxyStarts = 0;
    int pagesOpened = 0;
    int authorizations = 0;
    QStringList notices;
    std::vector<std::pair<QString, QString>> switches;  // group, node
    std::vector<Json> telemetry;
    std::vector<std::pair<QString, Json>> analytics;
    std::vector<ReportStep> reports;
    QList<QStringList> explored;  // the candidates of each exploration
    Completer<bool> never;

    [[nodiscard]] std::vector<ReportStep> reportsOf(const QString &step) const {
        std::vector<ReportStep> out;
        for (const auto &r : reports)
            if (r.step == step) out.push_back(r);
        return out;
    }
    [[nodiscard]] std::vector<Json> telemetryOf(const char *name) const {
        std::vector<Json> out;
        for (const auto &e : telemetry)
            if (e["e"] == name) out.push_back(e);
        return out;
    }

    bool isStarted() const override { return started; }
    CoreStatus coreStatus() const override { return status; }
    QList<Group> groups() const override { return groupList; }
    QMap<QString, QString> selectedMap() const override { return selection; }
    int mixedPort() const override { return port; }
    bool tunEnabled() const override { return tun; }
    bool smartSwitchNode() const override { return smartSwitch; }
    QString lockedNode() const override { return locked; }
    bool closeConnections() const override { return true; }
    QStringList bypassDomain() const override { return {}; }
    QString testUrl() const override { return QStringLiteral("http://test/generate_204"); }
    bool exiting() const override { return isExiting; }
    QString profileSelection(const QString &group) const override { return selection.value(group); }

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
        ++restarts;
        co_return;
    }
    QCoro::Task<bool> changeProxyCoreOnly(QString group, QString node, std::function<bool()>) override {
        switches.emplace_back(group, node);
        if (changeOk) select(group, node);
        co_return changeOk;
    }
    QCoro::Task<bool> changeProxyUnified(QString group, QString node, std::function<bool()>, bool) override {
        switches.emplace_back(group, node);
        if (changeOk) select(group, node);
        co_return changeOk;
    }
    void closeAllConnections() override {}
    void resetConnections() override {}
    void updateGroupsDebounce() override {}
    void clearAutoGroupPin() override {}
    void updateCurrentSelectedMap(QString group, QString node) override { selection[group] = node; }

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
    QCoro::Task<std::optional<bool>> systemProxyApplied(int) override { co_return proxyApplied; }
    bool startProxy(int, QStringList) override {
        ++proxyStarts;
        return true;
    }
    QCoro::Task<DataProbeResult> probeRealData(ProbeVia via, int, std::chrono::milliseconds) override {
        const auto r = probe(via);
        if (!r) co_await never;
        co_return *r;
    }
    void openProxiesPage() override { ++pagesOpened; }
    void showNotifier(QString message) override { notices.append(message); }
    void setSwitchNotice(std::optional<ConnectSwitchInfo>) override {}
    void setDataStuck(bool s) override { stuck = s; }
    bool dataStuck() const override { return stuck; }

    void queueTelemetryEvent(Json event) override { telemetry.push_back(std::move(event)); }
    void trackAnalytics(QString name, Json properties) override { analytics.emplace_back(name, std::move(properties)); }
    void trackTrafficDay() override {}
    void recordReport(ReportStep step) override { reports.push_back(std::move(step)); }
    QString newFlowId() override { return QStringLiteral("0123456789abcdef0123456789abcdef"); }

    QCoro::Task<NodeProbeVerdict> probeNodeDetailed(QString node, std::function<bool()>) override {
        if (nodeProbeThrows) throw std::runtime_error("hook failed");
        const auto v = nodeProbe(node);
        if (!v) co_await never;
        co_return *v;
    }
    bool isHardExcluded(const QString &) const override { return false; }
    QCoro::Task<RoutePick> pickBest(QStringList candidates, QSet<QString>) override {
        co_return RoutePick{std::nullopt, candidates.value(0)};
    }
    std::optional<bool> freshRecord(const QString &) const override { return std::nullopt; }
    QCoro::Task<bool> maybeSmartSwitch(ConnectFailReason) override { co_return false; }
    void recheckNode(QString, QString) override {}
    void exploreOne(QStringList candidates) override { explored.append(candidates); }
    QString transportOfNode(const QString &) const override { return QStringLiteral("unknown"); }
    bool switchingSuspended() const override { return false; }
    void onSmartSwitchReset() override {}
    void onSmartSessionEnd() override {}

    // The engine's groups follow a selection.
    void select(const QString &group, const QString &node) {
        selection[group] = node;
        for (Group &g : groupList)
            if (g.name == group) g.now = node;
    }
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
