#include "providers/app/app_cells.h"

namespace {
template <class T>
Ring<T> extended(const Ring<T> &ring, const T &item) {
    auto next = std::make_shared<FixedList<T>>(ring->maxLength(), ring->list());
    next->add(item);
    return next;
}
}  // namespace

AppCells::AppCells(const AppState &s)
    : initProvider(s.isInit), backBlockProvider(s.backBlock), currentPageLabelProvider(s.pageLabel),
      packagesProvider(makeShared<QList<Package>>(s.packages)), sortNumProvider(s.sortNum),
      viewSizeProvider(s.viewSize), sideWidthProvider(s.sideWidth),
      delayDataSourceProvider(makeShared<DelayMap>(s.delayMap)), groupsProvider(makeShared<QList<Group>>(s.groups)),
      checkIpNumProvider(s.checkIpNum), systemBrightnessProvider(s.brightness), runTimeProvider(s.runTime),
      providersProvider(makeShared<QList<ExternalProvider>>(s.providers)), localIpProvider(s.localIp),
      requestsProvider(s.requests), versionProvider(s.version), logsProvider(s.logs), trafficsProvider(s.traffics),
      totalTrafficProvider(s.totalTraffic), realTunEnableProvider(s.realTunEnable),
      systemUiOverlayStyleStateProvider(s.systemUiOverlayStyle), coreStatusProvider(s.coreStatus) {}

void AppCells::addLog(const Log &log) { logsProvider.set(extended(logsProvider.value(), log)); }

void AppCells::addRequest(const TrackerInfo &info) { requestsProvider.set(extended(requestsProvider.value(), info)); }

void AppCells::setDelay(const QString &testUrl, const QString &proxyName, std::optional<qint64> delay) {
    const Shared<DelayMap> current = delayDataSourceProvider.value();
    const auto byUrl = current->constFind(testUrl);
    if (byUrl != current->constEnd()) {
        const auto byName = byUrl->constFind(proxyName);
        if (byName != byUrl->constEnd() && *byName == delay) return;
    }
    DelayMap next = *current;
    next[testUrl][proxyName] = delay;
    delayDataSourceProvider.set(makeShared<DelayMap>(std::move(next)));
}
