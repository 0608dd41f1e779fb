/*
 * Gives the connect flow its view of the program: questions are answered from the controller's
 * state cells at the moment of the call, and actions are passed on to the engine, the proxy and
 * system services or the smart selector. Reads of the registry and the network interfaces go to a
 * worker and work on copies taken beforehand. Jobs whose outcome the flow does not wait for run
 * detached. The proxy service, analytics and report outbox may be absent, and each use checks for
 * that first.
 */
#include "controller/connect_flow_host.h"

#include "common/analytics/analytics.h"
#include "common/analytics/client_report_outbox.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/request/http_overrides.h"
#include "common/request/request_environment.h"
#include "common/system.h"
#include "common/task/worker.h"
#include "controller/app_controller.h"
#include "controller/common_controller_ext.h"
#include "controller/core_controller_ext.h"
#include "controller/proxies_controller_ext.h"
#include "core/core_controller.h"
#include "manager/heartbeat/heartbeat_records.h"
#include "models/profile/profile.h"
#include "plugins/proxy/proxy.h"
#include "platform/registry.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// The system route of one URL as a proxy directive.
QString directiveOf(const QNetworkProxy &proxy) {
    if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy) return u"DIRECT"_s;
    return u"PROXY "_s + proxy.hostName() + u':' + QString::number(proxy.port());
}

// The channel's answer is not awaited; a failure is worth a line.
QCoro::Task<> startProxyQuietly(plugins::Proxy *proxy, int port, QStringList bypass) {
    // The pointer is not owned. The call goes on after the host's startProxy has returned, so the
    // proxy service has to outlive it.
    QCoro::Task<plugins::ProxyAnswer> call = proxy->startProxy(port, std::move(bypass));
    const plugins::ProxyAnswer answer = co_await std::move(call);
    if (!answer)
        CommonPrint::instance().log(u"[connect-flow] startProxy failed: "_s + answer.error(), LogLevel::warning);
}

// The step is a parameter by value, so it lives in this coroutine and the caller need not keep it.
// The outbox is only pointed to and must outlive the recording.
QCoro::Task<> recordQuietly(ClientReportOutbox *outbox, ReportStep step) {
    QCoro::Task<> recording = outbox->record(std::move(step));
    co_await std::move(recording);
}

// Needs a non-null pointer; trackTrafficDay checks it before starting this.
QCoro::Task<> trafficDayQuietly(Analytics *analytics) {
    QCoro::Task<> tracking = analytics->trackWindowsTrafficDailyDirect();
    co_await std::move(tracking);
}

}  // namespace

// Without a selector nothing is measured: the verdict and the pick below are default-constructed,
// the callback is not called, and a switch is reported as not made.
QCoro::Task<NodeProbeVerdict> NoSmartSelect::probeNodeDetailed(QString, std::function<bool()>) {
    co_return NodeProbeVerdict{};
}

QCoro::Task<RoutePick> NoSmartSelect::pickBest(QStringList, QSet<QString>) { co_return RoutePick{}; }

QCoro::Task<bool> NoSmartSelect::maybeSmartSwitch(ConnectFailReason) { co_return false; }

AppConnectFlowHost::AppConnectFlowHost(ConnectFlowHostDeps deps) : _deps(std::move(deps)) {
    // What the creator passed in is kept, and only a missing source is filled with the system's
    // own. The worker jobs below can therefore use both without a null check.
    if (!_deps.registry) _deps.registry = currentUserRegistry();
    if (!_deps.interfaces) _deps.interfaces = [] { return listInterfaces(); };
    // Watched once and held as a member, so testUrl() can answer at once without a new lookup.
    _testUrl = c().ref().lookups.realTestUrlProvider.watch(std::nullopt);
}

AppConnectFlowHost::~AppConnectFlowHost() = default;

StateContainer &AppConnectFlowHost::container() const { return c().ref(); }

bool AppConnectFlowHost::isStarted() const { return c().isStart(); }

CoreStatus AppConnectFlowHost::coreStatus() const { return c().ref().app.coreStatusProvider.value(); }

// Returns a copy; a cell that holds no list yet reads as an empty one, so callers can loop without
// a check.
QList<Group> AppConnectFlowHost::groups() const {
    const auto groups = c().ref().app.groupsProvider.value();
    return groups ? *groups : QList<Group>{};
}

QMap<QString, QString> AppConnectFlowHost::selectedMap() const { return c().selectedMap(); }

int AppConnectFlowHost::mixedPort() const { return int(c().ref().config.patchClashConfigProvider.value().mixedPort); }

bool AppConnectFlowHost::tunEnabled() const { return c().ref().config.patchClashConfigProvider.value().tun.enable; }

bool AppConnectFlowHost::smartSwitchNode() const { return c().ref().config.appSettingProvider.value().smartSwitchNode; }

QString AppConnectFlowHost::lockedNode() const { return c().ref().config.appSettingProvider.value().lockedNode; }

bool AppConnectFlowHost::closeConnections() const {
    return c().ref().config.appSettingProvider.value().closeConnections;
}

QStringList AppConnectFlowHost::bypassDomain() const {
    return c().ref().config.networkSettingProvider.value().bypassDomain;
}

QString AppConnectFlowHost::testUrl() const { return _testUrl->value(); }

bool AppConnectFlowHost::exiting() const { return c().global().exiting; }

// No current profile, no entry for the group and an entry without a value all come back as an
// empty string; the caller cannot tell them apart.
QString AppConnectFlowHost::profileSelection(const QString &group) const {
    const auto profile = c().currentProfile();
    if (!profile) return {};
    return profile->selectedMap.value(group).value_or(QString());
}

QCoro::Task<Delay> AppConnectFlowHost::getDelay(QString url, QString node) {
    QCoro::Task<Delay> measuring = c().core().getDelay(std::move(url), std::move(node));
    co_return co_await std::move(measuring);
}

QCoro::Task<> AppConnectFlowHost::restartCore() {
    QCoro::Task<> restarting = CoreControllerExt::restartCore(c());
    co_await std::move(restarting);
}

// `isCurrent` is passed on without being called here. What it captures has to stay valid until the
// returned task has finished.
QCoro::Task<bool> AppConnectFlowHost::changeProxyCoreOnly(QString group, QString node,
                                                          std::function<bool()> isCurrent) {
    QCoro::Task<bool> changing =
        ProxiesControllerExt::changeProxyCoreOnly(c(), std::move(group), std::move(node), std::move(isCurrent));
    co_return co_await std::move(changing);
}

QCoro::Task<bool> AppConnectFlowHost::changeProxyUnified(QString group, QString node, std::function<bool()> isCurrent,
                                                         bool keepConnections) {
    QCoro::Task<bool> changing = ProxiesControllerExt::changeProxyUnified(c(), std::move(group), std::move(node),
                                                                          std::move(isCurrent), keepConnections);
    co_return co_await std::move(changing);
}

void AppConnectFlowHost::closeAllConnections() { c().core().closeConnections(); }

void AppConnectFlowHost::resetConnections() { c().core().resetConnections(); }

void AppConnectFlowHost::updateGroupsDebounce() { ProxiesControllerExt::updateGroupsDebounce(c()); }

void AppConnectFlowHost::clearAutoGroupPin() { ProxiesControllerExt::clearAutoGroupPin(c()); }

void AppConnectFlowHost::updateCurrentSelectedMap(QString group, QString node) {
    ProxiesControllerExt::updateCurrentSelectedMap(c(), group, node);
}

// No service is queried here by name: the answer is that of the system's admin check.
QCoro::Task<bool> AppConnectFlowHost::helperRunning() {
    QCoro::Task<bool> checking = c().system().checkIsAdmin();
    co_return co_await std::move(checking);
}

QCoro::Task<AuthorizeCode> AppConnectFlowHost::authorizeCore() {
    QCoro::Task<AuthorizeCode> authorizing = c().system().authorizeCore();
    co_return co_await std::move(authorizing);
}

QCoro::Task<std::optional<QString>> AppConnectFlowHost::detectRivalVpnAdapter() {
    QCoro::Task<std::optional<QString>> detecting = c().system().detectRivalVpnAdapter();
    co_return co_await std::move(detecting);
}

QCoro::Task<std::optional<QString>> AppConnectFlowHost::findOwnTunAdapterIp() {
    // The function and the device name are copied before the worker starts, so the job touches
    // neither this host nor the state cells from another thread. The listing itself runs on the
    // worker, so a source supplied through the deps must be callable there.
    auto list = _deps.interfaces;
    const QString device = c().ref().config.patchClashConfigProvider.value().tun.device;
    QCoro::Task<std::optional<QString>> finding = pelko::task::runInWorker(
        [list, device]() -> std::optional<QString> { return ownTunAdapterIpIn(list(), device); });
    co_return co_await std::move(finding);
}

QCoro::Task<std::optional<bool>> AppConnectFlowHost::systemProxyApplied(int port) {
    // The job shares ownership of the registry, which keeps it alive even if the host goes while
    // the worker is still reading.
    std::shared_ptr<Registry> registry = _deps.registry;
    QCoro::Task<std::optional<bool>> reading = pelko::task::runInWorker(
        [registry, port]() -> std::optional<bool> { return systemProxyAppliedIn(*registry, port); });
    co_return co_await std::move(reading);
}

// True means only that the request was sent, false that there is no proxy service. A later failure
// reaches just the log, so whether the setting took hold has to be read back with
// systemProxyApplied.
bool AppConnectFlowHost::startProxy(int port, QStringList bypass) {
    if (!_deps.proxy) return false;
    runDetached(startProxyQuietly(_deps.proxy, port, std::move(bypass)));
    return true;
}

QCoro::Task<DataProbeResult> AppConnectFlowHost::probeRealData(ProbeVia via, int port,
                                                               std::chrono::milliseconds overall) {
    // The port is set for either route, but a proxy finder is added only for the system route;
    // otherwise it keeps its default.
    ProbeOptions options;
    options.mixedPort = port;
    options.targets = _deps.probeTargets;
    options.limits = _deps.probeLimits;
    options.overall = overall;
    if (via == ProbeVia::system)
        options.systemFindProxy = [](const QUrl &url) {
            // Worked out for each URL when the probe asks, through the same overrides object type
            // built on the global request environment, and then turned into directive text.
            return directiveOf(TarnvelHttpOverrides(RequestEnvironment::global()).handleFindProxy(url));
        };
    // The leading :: is needed: inside the class the plain name finds this method, which takes
    // other arguments.
    QCoro::Task<DataProbeResult> probing = ::probeRealData(via, std::move(options));
    co_return co_await std::move(probing);
}

QCoro::Task<DataProbeResult> AppConnectFlowHost::probeSystemRoute(std::chrono::milliseconds overall) {
    QCoro::Task<DataProbeResult> probing = probeRealData(ProbeVia::system, mixedPort(), overall);
    co_return co_await std::move(probing);
}

void AppConnectFlowHost::openProxiesPage() { CommonControllerExt::toPage(c(), PageLabel::proxies); }

void AppConnectFlowHost::showNotifier(QString message) { c().global().showNotifier(message); }

// Passing none empties the cell.
void AppConnectFlowHost::setSwitchNotice(std::optional<ConnectSwitchInfo> info) { switchNotice.set(std::move(info)); }

// The flag lives in the global state, not in this host, so it outlasts the host and other readers
// see the same value.
void AppConnectFlowHost::setDataStuck(bool stuck) { c().global().dataStuckHint.set(stuck); }

bool AppConnectFlowHost::dataStuck() const { return c().global().dataStuckHint.value(); }

void AppConnectFlowHost::queueTelemetryEvent(Json event) { c().global().queueTelemetryEvent(std::move(event)); }

// Without analytics the event is dropped silently; the flow need not know whether tracking is on.
void AppConnectFlowHost::trackAnalytics(QString name, Json properties) {
    if (_deps.analytics) _deps.analytics->track(name, std::move(properties));
}

void AppConnectFlowHost::trackTrafficDay() {
    if (_deps.analytics) runDetached(trafficDayQuietly(_deps.analytics));
}

// The flow goes on without waiting for the step to be recorded; without an outbox the step is
// dropped.
void AppConnectFlowHost::recordReport(ReportStep step) {
    if (_deps.reports) runDetached(recordQuietly(_deps.reports, std::move(step)));
}

QString AppConnectFlowHost::newFlowId() {
    if (_deps.reports) return _deps.reports->newFlowId();
    // Id128 writes the 32 hex digits without braces or hyphens. This path still gives each flow an
    // id when there is no outbox to ask.
    return QUuid::createUuid().toString(QUuid::Id128);
}

QCoro::Task<NodeProbeVerdict> AppConnectFlowHost::probeNodeDetailed(QString node, std::function<bool()> stillCurrent) {
    QCoro::Task<NodeProbeVerdict> probing = smart().probeNodeDetailed(std::move(node), std::move(stillCurrent));
    co_return co_await std::move(probing);
}

// Asked of the controller, not of the selector as in the neighbouring methods, so the exclusion
// does not depend on which selector is in use.
bool AppConnectFlowHost::isHardExcluded(const QString &node) const { return c().isHardExcluded(node); }

QCoro::Task<RoutePick> AppConnectFlowHost::pickBest(QStringList candidates, QSet<QString> tried) {
    QCoro::Task<RoutePick> picking = smart().pickBest(std::move(candidates), std::move(tried));
    co_return co_await std::move(picking);
}

// Test for a value before reading it: an optional that holds false still counts as true in a
// condition.
std::optional<bool> AppConnectFlowHost::freshRecord(const QString &node) const { return smart().freshRecord(node); }

QCoro::Task<bool> AppConnectFlowHost::maybeSmartSwitch(ConnectFailReason reason) {
    QCoro::Task<bool> switching = smart().maybeSmartSwitch(reason);
    co_return co_await std::move(switching);
}

// Returns nothing to wait for; a caller cannot learn here when the check ends or what it found.
void AppConnectFlowHost::recheckNode(QString node, QString source) {
    smart().recheckNode(std::move(node), std::move(source));
}

void AppConnectFlowHost::exploreOne(QStringList candidates) { smart().exploreOne(std::move(candidates)); }

QString AppConnectFlowHost::transportOfNode(const QString &node) const {
    // Searches the groups in order and stops at the first member with that name, so for a node
    // listed in several groups the first entry's type decides. The copy returned by groups() lives
    // until the loop ends.
    for (const Group &group : groups())
        for (const Proxy &member : group.all)
            if (member.name == node) return nodeTransportName(transportOfProxyType(member.type));
    // Also reached when no groups are loaded yet, so the caller gets a transport name in every
    // case.
    return nodeTransportName(NodeTransport::unknown);
}

bool AppConnectFlowHost::switchingSuspended() const { return smart().switchingSuspended(); }

// This and the session end below reach only the selector; the switch notice and the stuck hint
// stay as they are and have to be cleared separately.
void AppConnectFlowHost::onSmartSwitchReset() { smart().onSmartSwitchReset(); }

void AppConnectFlowHost::onSmartSessionEnd() { smart().onSmartSessionEnd(); }
