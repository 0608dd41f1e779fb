#include "core/core_manager.h"

#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/redact.h"
#include "core/core_app_hooks.h"
#include "core/core_controller.h"

#include <algorithm>

#include <exception>

using namespace Qt::StringLiterals;

namespace {
const QString socketDone = u"socket done"_s;

void logWarning(const QString &message) { CommonPrint::instance().log(message, LogLevel::warning); }
}  // namespace

CoreManager::CoreManager(CoreController &controller, CoreManagerCells cells, CoreAppHooks &hooks,
                         CoreEventManager &events, QObject *parent)
    : QObject(parent), _controller(controller), _cells(cells), _hooks(hooks), _events(events) {
    _events.addListener(this);

    _cells.currentSetupState.listen(
        this, [this](const std::optional<SetupState> &prev, const std::optional<SetupState> &next) {
            // Compared without optional temporaries: GCC 12 at -O3 takes their
            // empty payload for an uninitialised read and fails the build.
            const bool hadProfile = prev && prev->profileId.has_value();
            const bool hasProfile = next && next->profileId.has_value();
            if (hadProfile != hasProfile || (hasProfile && *prev->profileId != *next->profileId)) _hooks.fullSetup();
        });
    _cells.updateParams.listen(this, [this](const UpdateParams &prev, const UpdateParams &next) {
        if (prev != next) updateConfigDebounce();
    });
    _cells.appSetting.listen(this, [this](const AppSettingProps &prev, const AppSettingProps &next) {
        if (prev.openLogs != next.openLogs) applyOpenLogs(next.openLogs);
    });
    // The engine's log stream follows the setting from the start, not only
    // from its first change.
    applyOpenLogs(_cells.appSetting.value().openLogs);
}

CoreManager::~CoreManager() { _events.removeListener(this); }

void CoreManager::applyOpenLogs(bool open) {
    if (open) _controller.startLog();
    else _controller.stopLog();
}

// The ring is what a log export hands to support: an address the engine
// writes (a provider's or a subscription's) loses its user info and query,
// where keys and tokens ride, before it gets there.
void CoreManager::onLog(const Log &log) {
    Log safe = log;
    safe.payload = Redact::urlsIn(log.payload);
    _cells.app.addLog(safe);
    if (safe.logLevel == LogLevel::error && !safe.payload.isEmpty()) _hooks.showNotifier(safe.payload);
}

void CoreManager::onDelay(const Delay &delay) {
    _cells.app.setDelay(delay.url, delay.name, delay.value);
    // A burst of results refreshes the groups once, after it has settled.
    const Lifetime::Token life = _lifetime.token();
    Debouncer::instance().call(
        FunctionTag::updateDelay,
        [this, life] {
            if (!life.ended()) updateGroupsDebounce();
        },
        delayRefreshWait);
}

void CoreManager::onRequest(const TrackerInfo &trackerInfo) { _cells.app.addRequest(trackerInfo); }

void CoreManager::onLoaded(const QString &providerName) { loadProvider(providerName); }

void CoreManager::onCrash(const QString &message) {
    if (_cells.app.coreStatusProvider.value() != CoreStatus::connected) return;
    // The end of an engine this client stopped itself (the exit) is no loss:
    // neither a support request's log nor the recovery may take it for one.
    const bool lost = !_controller.stoppedHere();
    // Not tagged as the link's own chatter: this line is what a support
    // request's log file must show, and "[CORE]" lines stay on the console.
    if (lost)
        CommonPrint::instance().log(u"[engine] engine lost while connected ("_s + message + u"), shutting it down"_s,
                                    LogLevel::warning);
    _cells.app.coreStatusProvider.set(CoreStatus::disconnected);
    // The link's own end is no news to the user; the engine's reason is,
    // but only while someone is looking.
    if (message != socketDone && _hooks.isForeground()) _hooks.showNotifier(message);
    shutdownAfterCrash(message, lost);
}

void CoreManager::updateGroupsDebounce() {
    const Lifetime::Token life = _lifetime.token();
    Debouncer::instance().call(
        FunctionTag::updateGroups,
        [this, life] {
            if (!life.ended()) _hooks.updateGroups();
        },
        groupsDebounce);
}

void CoreManager::updateConfigDebounce() {
    const Lifetime::Token life = _lifetime.token();
    Debouncer::instance().call(
        FunctionTag::updateConfig,
        [this, life] {
            if (!life.ended()) _hooks.updateConfig();
        },
        configDebounce);
}

void CoreManager::setProvider(const ExternalProvider &provider) {
    const auto current = _cells.app.providersProvider.value();
    const auto it = std::find_if(current->cbegin(), current->cend(),
                                 [&](const ExternalProvider &p) { return p.name == provider.name; });
    if (it == current->cend()) return;
    QList<ExternalProvider> next = *current;
    next[std::distance(current->cbegin(), it)] = provider;
    _cells.app.providersProvider.set(makeShared<QList<ExternalProvider>>(std::move(next)));
}

// Detached: each step runs on to its end whatever else happens, and nothing
// it meets may leave the coroutine for the event loop.
QCoro::Task<> CoreManager::loadProvider(QString providerName) {
    const Lifetime::Token life = _lifetime.token();
    try {
        QCoro::Task<std::optional<ExternalProvider>> asking = _controller.getExternalProvider(providerName);
        const auto provider = co_await std::move(asking);
        if (life.ended()) co_return;
        if (provider) setProvider(*provider);
    } catch (const std::exception &e) {
        if (life.ended()) co_return;
        logWarning(u"onLoaded(\""_s + providerName + u"\"): provider not read: "_s + QString::fromUtf8(e.what()));
    }
    Debouncer::instance().call(
        FunctionTag::loadedProvider,
        [this, life, providerName] {
            if (!life.ended()) refreshAfterLoad(providerName);
        },
        loadedRefreshWait);
}

QCoro::Task<> CoreManager::refreshAfterLoad(QString providerName) {
    QString failure;
    try {
        QCoro::Task<Result<void>> refreshing = _hooks.refreshGroupsAndSyncGlobal();
        const Result<void> refreshed = co_await std::move(refreshing);
        if (!refreshed) failure = refreshed.message;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        logWarning(u"onLoaded(\""_s + providerName + u"\"): refresh groups + global sync failed: "_s + failure);
}

QCoro::Task<> CoreManager::shutdownAfterCrash(QString message, bool lost) {
    const Lifetime::Token life = _lifetime.token();
    try {
        QCoro::Task<> stopping = _controller.shutdown(false);
        co_await std::move(stopping);
    } catch (const std::exception &e) {
        logWarning(u"engine shutdown after a crash failed: "_s + QString::fromUtf8(e.what()));
    }
    if (!life.ended() && lost) _hooks.engineLost(message);
}
