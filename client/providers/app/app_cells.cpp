/*
 * Fills the run-time cells from the start-up state and holds the updates that need more than a
 * plain set. Because lists, maps and rings are compared by identity, most updates build a changed
 * copy and set it, which is what tells watchers; appendLogInPlace deliberately skips that step.
 */
#include "providers/app/app_cells.h"

namespace {
// A snapshot of the ring with one more item; the items before are shared, not
// copied.
template <class T>
Ring<T> extended(const Ring<T> &ring, const T &item) {
    // The ring must not be null: it is dereferenced unchecked.
    auto next = std::make_shared<FixedList<T>>(ring->copyWith());
    next->add(item);
    return next;
}
}  // namespace

AppCells::AppCells() : AppCells(AppState::initial(Brightness::light, 0)) {}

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
        // Both sides are optionals, so an entry stored without a value equals a missing delay. A
        // name not in the table yet is still added, even with no value.
        if (byName != byUrl->constEnd() && *byName == delay) return;
    }
    // Holders of the current table share it by pointer, so the change goes into a copy. The first
    // delay for a URL also creates its inner map.
    DelayMap next = *current;
    next[testUrl][proxyName] = delay;
    delayDataSourceProvider.set(makeShared<DelayMap>(std::move(next)));
}

void AppCells::appendLogInPlace(const Log &log) {
    const Ring<Log> ring = logsProvider.value();
    // Watchers see this line with the next addLog, whose snapshot is taken from this same ring,
    // unless the ring is replaced first.
    if (ring) ring->add(log);
}

void AppCells::setProvider(const std::optional<ExternalProvider> &provider) {
    if (!provider) return;
    const Shared<QList<ExternalProvider>> current = providersProvider.value();
    for (qsizetype i = 0; i < current->size(); ++i) {
        if (current->at(i).name != provider->name) continue;
        QList<ExternalProvider> next = *current;
        // Keeps the entry's place in the list; only the first entry of that name is replaced.
        next[i] = *provider;
        providersProvider.set(makeShared<QList<ExternalProvider>>(std::move(next)));
        return;
    }
}

void AppCells::clearTraffics() {
    const Ring<Traffic> ring = trafficsProvider.value();
    // The limit carries over from the old ring; 30 applies only when there is none.
    trafficsProvider.set(std::make_shared<FixedList<Traffic>>(ring ? ring->maxLength() : 30));
}

qint64 AppCells::addCheckIpNum() {
    const qint64 previous = checkIpNumProvider.value();
    checkIpNumProvider.set(previous + 1);
    // With 4 in the cell, the cell becomes 5 and 4 is returned.
    return previous;
}

void AppCells::resetForFullSetup() {
    // Holds back property notifications until the group ends, so no watcher sees new logs beside
    // old requests.
    Qt::beginPropertyUpdateGroup();
    // A new empty table would count as a change by identity, so an empty one stays.
    if (!delayDataSourceProvider.value()->isEmpty()) delayDataSourceProvider.set(makeShared<DelayMap>());
    logsProvider.set(makeRing<Log>(kFullSetupRingSize));
    requestsProvider.set(makeRing<TrackerInfo>(kFullSetupRingSize));
    Qt::endPropertyUpdateGroup();
}
