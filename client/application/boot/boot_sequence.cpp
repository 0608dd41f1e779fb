#include "application/boot/boot_sequence.h"

#include "views/boot/region_texts.h"
#include "common/analytics/subscription_funnel.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/completer.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "controller/app_controller.h"
#include "controller/proxies_controller_ext.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/start_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"
#include "models/core/delay.h"
#include "models/profile/profile_files.h"
#include "models/profile/subscription_info.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QSet>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

QString boolText(bool b) { return b ? u"true"_s : u"false"_s; }

// A void task as one that answers true, so a time limit can answer false.
QCoro::Task<bool> completes(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}

template <class T>
QCoro::Task<T> limited(QCoro::Task<T> task, std::chrono::milliseconds limit, std::function<T()> onTimeout) {
    QCoro::Task<T> bounded = FutureExt::withTimeout<T>(std::move(task), limit, std::move(onTimeout));
    co_return co_await std::move(bounded);
}

QCoro::Task<bool> limited(QCoro::Task<bool> task, std::chrono::milliseconds limit, bool onTimeout) {
    return limited<bool>(std::move(task), limit, [onTimeout] { return onTimeout; });
}

// A start-up record whose failure only goes to the log: the boot goes on.
QCoro::Task<> startEvent(std::function<QCoro::Task<>()> event) {
    if (!event) co_return;
    try {
        co_await event();
    } catch (...) {
        logCaught(u"start record not written"_s, LogLevel::info);
    }
}

QString kindsText(const QList<ConnectivityKind> &kinds) {
    QStringList names;
    for (const ConnectivityKind k : kinds) names.push_back(pelko::enumName(k));
    return u'[' + names.join(u", "_s) + u']';
}

void storeUserInfo(StateContainer &c, const Json &info) {
    const auto it = info.find("data");
    if (it != info.end() && it->is_object()) c.app.userInfoProvider.set(std::optional<Json>(std::in_place, *it));
}

QString gatewayNetworkType(const QList<ConnectivityKind> &kinds) {
    if (kinds.contains(ConnectivityKind::ethernet)) return u"ethernet"_s;
    if (kinds.contains(ConnectivityKind::wifi)) return u"wifi"_s;
    if (kinds.contains(ConnectivityKind::mobile)) return u"cellular"_s;
    return u"unknown"_s;
}

}  // namespace

struct BootSequence::RegionCheck {
    Completer<RegionAccessDecision> decision;
};

BootSequence::BootSequence(Deps deps, QObject *parent) : QObject(parent), _deps(std::move(deps)) {}

BootSequence::~BootSequence() { stop(); }

bool BootSequence::isStart() const { return _deps.controller->isStart(); }

void BootSequence::arm(std::unique_ptr<ClockTimer> &slot, std::chrono::milliseconds delay, std::function<void()> fn) {
    // An earlier timer in the slot is cancelled first: one schedule at a time.
    if (slot) slot->stop();
    std::weak_ptr<int> alive = _alive;
    slot = Clock::instance().createTimer([alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
    });
    slot->start(delay, false);
}

void BootSequence::start() {
    _mounted = true;
    if (_deps.setGatewayHooks)
        _deps.setGatewayHooks([this] { _onDeviceRevoked(); },
                              [this](const RegionAccessDecision &d) { _onRegionUnavailable(d); });
    StateContainer &c = *_deps.container;
    // Signing in or out changes which view shows.
    c.app.authTokenProvider.listen(this, [this](const auto &, const auto &) { rebuild(); });
    // Turning auto-run off makes a start already under way stale, not only
    // the wish to connect that has not started yet.
    c.config.appSettingProvider.listen(this, [this](const AppSettingProps &before, const AppSettingProps &after) {
        if (before.autoRun && !after.autoRun)
            SafeStartControllerExt::invalidateStartEpoch(*_deps.controller, u"autoRun turned off by user"_s);
    });
    runDetached(_loadAppVer());
    _initClientReports();
    if (_deps.staleProxy.registry) runDetached(cleanupStaleSystemProxy(_deps.staleProxy));
}

QCoro::Task<> BootSequence::_loadAppVer() {
    try {
        if (_deps.readAppVersion) _appVer = _deps.readAppVersion();
    } catch (...) {
        log(u"read app version failed: "_s + currentExceptionText());
    }
    co_return;
}

void BootSequence::_initClientReports() {
    if (_deps.installCrashHandlers) _deps.installCrashHandlers();
    if (_deps.setUnreachableHook && _deps.recordGatewayFailure)
        _deps.setUnreachableHook([record = _deps.recordGatewayFailure](const GwError &unreachable) {
            auto recording = [](std::function<QCoro::Task<>(GwError)> record, GwError e) -> QCoro::Task<> {
                try {
                    co_await record(std::move(e));
                } catch (...) {
                    logCaught(u"gateway failure report"_s, LogLevel::info);
                }
            };
            runDetached(recording(record, unreachable));
        });
    _reportFlushTask(true);
}

void BootSequence::stop() {
    if (!_mounted) return;
    _mounted = false;
    if (_deps.setGatewayHooks) _deps.setGatewayHooks({}, {});
    for (auto *slot : {&_regionRetryTimer, &_autoUpdateTimer, &_reportFlushTimer, &_crispTimer})
        if (*slot) (*slot)->stop();
    if (_deps.cancelHeartbeat) _deps.cancelHeartbeat();
}

// --- the boot decision ------------------------------------------------------

QCoro::Task<> BootSequence::bootDecision() {
    std::weak_ptr<int> alive = _alive;
    StateContainer &c = *_deps.container;
    const BootAccount &a = _deps.account;
    try {
        if (!co_await _preferencesUsable()) co_return;
        if (a.loadToken) co_await a.loadToken();
        const auto token = [&a] {
            return a.isLoggedIn && a.isLoggedIn() ? std::optional(signedInToken()) : std::nullopt;
        };
        {
            QCoro::Task<> firstOpen = startEvent(_deps.trackFirstOpen);
            co_await std::move(firstOpen);
            QCoro::Task<> newInstall = startEvent(_deps.trackNewInstall);
            co_await std::move(newInstall);
        }
        if (_deps.reportCrashMarkers) runDetached(startEvent(_deps.reportCrashMarkers));
        if (!_deps.autoStart) {
            QCoro::Task<> dailyActive = startEvent(_deps.trackDailyActive);
            co_await std::move(dailyActive);
        }
        if (!alive.lock()) co_return;
        c.app.authTokenProvider.set(token());
        const bool loggedIn = a.isLoggedIn && a.isLoggedIn();
        log(u"startup: isLoggedIn="_s + boolText(loggedIn));
        if (!loggedIn) {
            const bool entered = co_await limited(_tryEnterGuest(), _deps.limits.guest, false);
            if (!alive.lock()) co_return;
            if (entered) {
                c.app.authTokenProvider.set(token());
                co_await _initApp();
            } else if (_deps.showWindow) {
                _deps.showWindow();
            }
        } else {
            const bool end = co_await limited(_guestSessionShouldEnd(), _deps.limits.guestEnd, false);
            if (!alive.lock()) co_return;
            if (end) {
                log(u"guest mode disabled (this session is guest) → logout to login"_s);
                if (a.clearToken) co_await a.clearToken();
                c.app.authTokenProvider.set(std::nullopt);
                if (_deps.showWindow) _deps.showWindow();
            } else {
                co_await _initApp();
            }
        }
    } catch (...) {
        log(u"startup init exception: "_s + currentExceptionText() + u"\n"_s, LogLevel::warning);
        if (_deps.showWindow) _deps.showWindow();
    }
    if (!alive.lock()) co_return;
    if (_mounted) {
        _booting = false;
        rebuild();
    }
    Q_EMIT bootDecided();
}

QCoro::Task<bool> BootSequence::_preferencesUsable() {
    const InitControllerExt::AttachServices &services = _deps.attach;
    if (!services.preferencesUsable) co_return true;
    QCoro::Task<bool> checking = services.preferencesUsable();
    if (co_await std::move(checking)) co_return true;
    // The store keeps the gateway session too: every sign-in would be refused
    // (and the attach that asks about the store never reached), so the
    // question comes before any of them.
    log(u"startup: preferences store unusable, asking whether to clear it"_s, LogLevel::warning);
    try {
        co_await InitControllerExt::_handleFailedPreference(services);
    } catch (...) {
        logCaught(u"damaged preferences store"_s, LogLevel::info);
    }
    co_return false;
}

QCoro::Task<bool> BootSequence::_tryEnterGuest() {
    const BootAccount &a = _deps.account;
    // One try: none when guest mode is not offered, else whether it worked.
    const auto provision = [this, &a]() -> QCoro::Task<std::optional<bool>> {
        if (!a.fetchGuestMode) co_return std::nullopt;
        const bool offered = co_await a.fetchGuestMode();
        if (!offered) co_return std::nullopt;
        const Json answer = co_await a.guest();
        const bool success = answer.value("success", false);
        _freshGuest = success && answer.value("fresh", false);
        co_return success ? std::optional(true) : std::optional(false);
    };
    try {
        if (!a.fetchGuestMode) co_return false;
        const bool offered = co_await a.fetchGuestMode();
        if (!offered) co_return false;
        const Json answer = co_await a.guest();
        const bool success = answer.value("success", false);
        _freshGuest = success && answer.value("fresh", false);
        if (success)
            log(u"guest mode: silent provision ok uid="_s + QString::fromStdString(answer.value("uid", Json()).dump()) +
                u" fresh="_s + boolText(_freshGuest));
        else log(u"guest mode: provision failed "_s + QString::fromStdString(answer.value("message", std::string())));
        co_return success;
    } catch (...) {
        log(u"guest mode: provision exception "_s + currentExceptionText(), LogLevel::warning);
    }
    const bool healed = co_await _bootSelfHeal();
    if (!healed) co_return false;
    try {
        const std::optional<bool> again = co_await provision();
        if (!again) co_return false;
        log(u"guest mode: provision retry after rescue → "_s + (*again ? u"ok"_s : u"failed"_s));
        co_return *again;
    } catch (...) {
        log(u"guest mode: retry after rescue failed "_s + currentExceptionText(), LogLevel::warning);
    }
    co_return false;
}

QCoro::Task<bool> BootSequence::_guestSessionShouldEnd() {
    const BootAccount &a = _deps.account;
    try {
        if (!a.isGuestSession || !a.isGuestSession()) co_return false;
        if (!a.fetchGuestMode) co_return false;
        const bool offered = co_await a.fetchGuestMode();
        co_return !offered;
    } catch (...) {
        logCaught(u"guest session check"_s, LogLevel::info);
    }
    co_return false;
}

QCoro::Task<bool> BootSequence::_bootSelfHeal() {
    if (_selfHealRan) {
        // A second caller while the first still runs gets its answer too.
        while (!_selfHealResult) co_await sleepFor(50ms);
        co_return *_selfHealResult;
    }
    _selfHealRan = true;
    log(u"boot self-heal: gateway request failed on startup, running fallback rescue…"_s, LogLevel::warning);
    bool ok = false;
    try {
        if (_deps.account.repairConnection)
            ok = co_await limited(_deps.account.repairConnection(), _deps.limits.selfHeal, false);
    } catch (...) {
        logCaught(u"boot self-heal"_s, LogLevel::info);
        ok = false;
    }
    _selfHealResult = ok;
    log(u"boot self-heal: rescue "_s + (ok ? u"ok → retry"_s : u"no-op"_s));
    co_return ok;
}

// --- _initApp -----------------------------------------------------------------

QCoro::Task<> BootSequence::_initApp() {
    std::weak_ptr<int> alive = _alive;
    AppController &ctl = *_deps.controller;
    log(u"_initApp enter: isAttach="_s + boolText(ctl.isAttach()) + u", appReady="_s + boolText(_appReady));
    if (ctl.isAttach()) {
        if (_mounted && (!_appReady || _booting)) {
            _appReady = true;
            _booting = false;
            rebuild();
        }
        co_return;
    }
    const bool allowed = co_await _regionBootAllowed();
    if (!allowed) co_return;
    if (!alive.lock()) co_return;
    if (_attachRunning) {
        log(u"_initApp: attach in progress, skip duplicate call"_s);
        co_return;
    }
    if (_deps.navigatorReady && !_deps.navigatorReady()) {
        log(u"_initApp: navigator context is null"_s, LogLevel::warning);
        if (_deps.afterNextFrame)
            _deps.afterNextFrame([this, alive] {
                if (alive.lock()) runDetached(_initApp());
            });
        co_return;
    }
    co_await runInitApp();
}

QCoro::Task<> BootSequence::runInitApp() {
    std::weak_ptr<int> alive = _alive;
    AppController &ctl = *_deps.controller;
    StateContainer &c = *_deps.container;
    _attachRunning = true;
    log(u"_initApp: begin attach"_s);
    try {
        QCoro::Task<> attaching = InitControllerExt::attach(
            ctl, this, std::make_shared<const InitControllerExt::AttachServices>(_deps.attach));
        const bool done = co_await limited(completes(std::move(attaching)), _deps.limits.attach, false);
        log(u"_initApp: attach done"_s);
        if (!done)
            log(u"_initApp: attach timeout (40s), entering home anyway, retry connect manually"_s, LogLevel::warning);
    } catch (...) {
        log(u"_initApp: attach failed "_s + currentExceptionText() + u"\n"_s, LogLevel::warning);
    }
    if (!alive.lock()) co_return;
    _attachRunning = false;

    _autoUpdateProfilesTask();
    if (_deps.startHeartbeat) _deps.startHeartbeat();
    if (_deps.initLink) _deps.initLink();
    // A start at login with silent launch on stays in the tray: the attach
    // kept the window hidden, and entering home must not undo that.
    const bool silent = _deps.autoStart && c.config.appSettingProvider.value().silentLaunch;
    if (_deps.showWindow && !silent) _deps.showWindow();
    if (_mounted) {
        _appReady = true;
        _booting = false;
        rebuild();
    }
    log(u"_initApp: appReady=true, entering home"_s);
    Q_EMIT homeEntered();
    const AppSettingProps settings = c.config.appSettingProvider.value();
    if (settings.autoRun && !isStart())
        SafeStartControllerExt::noteAutoConnectIntent(ctl, u"boot: autoRun on, not connected yet"_s);
    if (settings.autoCheckUpdate && _deps.maybeCheckUpdate) _deps.maybeCheckUpdate();
    if (_deps.warmCrispCache)
        arm(_crispTimer, _deps.limits.crispWarmUp, [this] { runDetached(_deps.warmCrispCache()); });
    co_await bootstrapFetch();
}

QCoro::Task<> BootSequence::bootstrapFetch() {
    std::weak_ptr<int> alive = _alive;
    StateContainer &c = *_deps.container;
    const auto groupsEmpty = [&c] {
        const auto groups = c.app.groupsProvider.value();
        return !groups || groups->isEmpty();
    };
    const bool wasEmpty = groupsEmpty();
    const int generation = ++_bootstrapCounter;
    if (wasEmpty) {
        c.app.bootstrapFetchingProvider.set(true);
        c.app.bootstrapFailedProvider.set(false);
    }
    bool failed = false;
    try {
        const bool done =
            co_await limited(completes(_fetchUserInfoAndSubscribe(generation)), _deps.limits.bootstrap, false);
        if (!done) {
            failed = true;
            log(u"[bootstrap] fetch timed out after 75s; card is turned off, retry entry shown"_s, LogLevel::warning);
        }
    } catch (...) {
        failed = true;
        log(u"[bootstrap] fetch failed: "_s + currentExceptionText(), LogLevel::warning);
    }
    if (!alive.lock()) co_return;
    if (wasEmpty && _mounted && generation == _bootstrapCounter) {
        c.app.bootstrapFetchingProvider.set(false);
        c.app.bootstrapFailedProvider.set(failed && groupsEmpty());
    }
}

QCoro::Task<> BootSequence::_fetchUserInfoAndSubscribe(int generation) {
    std::weak_ptr<int> alive = _alive;
    StateContainer &c = *_deps.container;
    const BootAccount &a = _deps.account;
    try {
        Json info = Json::object();
        if (a.getUserInfo) info = co_await a.getUserInfo();
        if (!alive.lock()) co_return;
        if (generation != _bootstrapCounter) {
            log(u"[bootstrap] stale round, dropping user info"_s);
            co_return;
        }
        storeUserInfo(c, info);
        co_await _addSubscribeProfile();
        if (!alive.lock()) co_return;
        if (generation != _bootstrapCounter) {
            log(u"[bootstrap] stale round, not consuming auto-connect"_s);
            co_return;
        }
        if (_freshGuest) {
            _freshGuest = false;
            runDetached(_warmUpGuestNodes());
        }
        co_return;
    } catch (...) {
        log(AppLocalizations().userInfoFailed() + u": "_s + currentExceptionText());
    }
    if (!alive.lock()) co_return;
    const bool healed = co_await _bootSelfHeal();
    if (!healed) co_return;
    try {
        if (a.getUserInfo) {
            const Json again = co_await a.getUserInfo();
            storeUserInfo(c, again);
        }
        co_await _addSubscribeProfile(true, true);
    } catch (...) {
        log(u"boot self-heal: retry after rescue still failed "_s + currentExceptionText(), LogLevel::warning);
    }
}

QCoro::Task<> BootSequence::_addSubscribeProfile(bool isRetry, bool bootRetry) {
    std::weak_ptr<int> alive = _alive;
    StateContainer &c = *_deps.container;
    AppController &ctl = *_deps.controller;
    const BootAccount &a = _deps.account;
    const std::shared_ptr<SubscriptionFunnelSession> funnel =
        SubscriptionFunnel::begin(bootRetry ? SubFunnelTrigger::bootRetry : SubFunnelTrigger::boot);
    bool unavailable = false;
    QString unavailableText;
    try {
        std::optional<QString> url;
        if (a.fetchSubscribeUrl) url = co_await a.fetchSubscribeUrl();
        log(u"subscription url acquired: "_s + (url ? u"ok(len="_s + QString::number(url->size()) + u')' : u"null"_s));
        if (!url) {
            funnel->fetchFail(std::nullopt, -1);
            throw GatewayCallError("gateway session is not ready for subscription");
        }
        QCoro::Task<Result<HttpResponse>> downloading = a.download(*url, funnel.get());
        const Result<HttpResponse> fetched = co_await std::move(downloading);
        if (!fetched) throw std::runtime_error(fetched.message.toStdString());
        const QByteArray body = fetched.data->body;
        funnel->parsed(QString::fromUtf8(body));
        std::optional<Profile> existing;
        for (const Profile &p : c.profiles.value())
            if (p.url == *url) {
                existing = p;
                break;
            }
        Profile profile = existing.value_or(Profile::normal(QString(), *url));
        profile.label = AppLocalizations().appBrand();
        profile.subscriptionInfo = SubscriptionInfoExt::formHString(fetched.data->header(u"subscription-userinfo"_s));
        std::function<QCoro::Task<Result<Profile>>()> save = [profile, body]() {
            return ProfileExtension::saveFileDirect(profile, body);
        };
        QCoro::Task<Result<Profile>> saving = funnel->guardSave<Result<Profile>>(std::move(save));
        const Result<Profile> saved = co_await std::move(saving);
        if (!saved) throw std::runtime_error(saved.message.toStdString());
        if (!alive.lock()) co_return;
        c.profiles.put(*saved.data);
        c.config.currentProfileIdProvider.set(saved.data->id);
        if (ctl.isAttach()) {
            co_await SetupControllerExt::applyProfileSerial(ctl);
            QCoro::Task<> consuming = SafeStartControllerExt::consumePendingAutoConnect(ctl, u"subscription applied"_s);
            co_await std::move(consuming);
        } else {
            log(u"subscription saved while core attach is pending; defer apply"_s, LogLevel::warning);
            runDetached(_applySubscriptionWhenAttached());
        }
        log(u"subscription config added/updated"_s);
        co_return;
    } catch (const GatewayCallError &e) {
        if (e.subscriptionUnavailable) {
            unavailable = true;
            unavailableText = QString::fromUtf8(e.what());
        } else {
            log(AppLocalizations().subscribeFetchFailed() + u": "_s + QString::fromUtf8(e.what()));
        }
    } catch (...) {
        log(AppLocalizations().subscribeFetchFailed() + u": "_s + currentExceptionText());
    }
    if (unavailable) {
        log(u"subscription unavailable (4004): "_s + unavailableText);
        _deps.global->showNotifier(AppLocalizations().subscriptionUnavailable());
        co_return;
    }
    funnel->parseFailed();
    if (isRetry || !alive.lock()) co_return;
    const bool healed = co_await _bootSelfHeal();
    if (healed) co_await _addSubscribeProfile(true, true);
}

QCoro::Task<> BootSequence::_applySubscriptionWhenAttached() {
    std::weak_ptr<int> alive = _alive;
    for (int i = 0; i < _deps.limits.deferredApplyTries; ++i) {
        if (!alive.lock()) co_return;
        AppController &ctl = *_deps.controller;
        if (ctl.isAttach()) {
            try {
                co_await SetupControllerExt::applyProfileSerial(ctl);
                log(u"deferred subscription apply completed"_s);
                QCoro::Task<> consuming =
                    SafeStartControllerExt::consumePendingAutoConnect(ctl, u"deferred subscription applied"_s);
                co_await std::move(consuming);
            } catch (...) {
                log(u"deferred subscription apply failed: "_s + currentExceptionText(), LogLevel::warning);
            }
            co_return;
        }
        co_await sleepFor(_deps.limits.deferredApplyStep);
    }
    log(u"deferred subscription apply timed out waiting for core attach"_s, LogLevel::warning);
}

// --- guest warm-up ----------------------------------------------------------------

QString BootSequence::localeText(const QString &en, const QString &ja, const QString &ru, const QString &zh) const {
    const QString locale = _deps.localeName ? _deps.localeName() : l10n::currentLocaleName();
    if (locale.startsWith(u"zh"_s)) return zh;
    if (locale.startsWith(u"ja"_s)) return ja;
    if (locale.startsWith(u"ru"_s)) return ru;
    return en;
}

QCoro::Task<> BootSequence::probeNode(QString node) {
    AppController &ctl = *_deps.controller;
    const QString url = _deps.warmUpUrl;
    Delay delay{node, url, -1, std::nullopt, std::nullopt};
    try {
        std::optional<QCoro::Task<Delay>> probing;
        if (_deps.probeDelay) probing.emplace(_deps.probeDelay(url, node));
        else probing.emplace(ctl.core().getDelay(url, node));
        QCoro::Task<Delay> bounded =
            limited<Delay>(std::move(*probing), _deps.limits.warmUpProbe, [delay] { return delay; });
        delay = co_await std::move(bounded);
    } catch (...) {
        logCaught(u"guest warmup probe"_s, LogLevel::info);
    }
    ProxiesControllerExt::setDelay(ctl, delay);
    if (delay.value && *delay.value > 0) co_return;
    throw std::runtime_error("no answer");
}

QCoro::Task<> BootSequence::_warmUpGuestNodes() {
    std::weak_ptr<int> alive = _alive;
    StateContainer &c = *_deps.container;
    c.app.guestProvisioningProvider.set(true);
    c.app.guestProvisionOutcomeProvider.set(std::nullopt);
    try {
        const auto deadline = Clock::instance().monotonic() + _deps.limits.warmUpDeadline;
        bool announced = false;
        bool ready = false;
        while (alive.lock() && _mounted && Clock::instance().monotonic() < deadline) {
            QStringList names;
            const auto groups = c.app.groupsProvider.value();
            for (const Group &g : groups ? *groups : QList<Group>()) {
                if (g.type != GroupType::Selector || g.name == u"GLOBAL"_s) continue;
                for (const Proxy &p : g.all)
                    if (p.type != u"URLTest"_s && p.type != u"Selector"_s && p.type != u"Fallback"_s &&
                        !names.contains(p.name))
                        names.push_back(p.name);
            }
            if (names.isEmpty()) {
                co_await sleepFor(_deps.limits.warmUpNoGroups);
                continue;
            }
            if (!announced) {
                announced = true;
                log(u"guest warmup: probing "_s + QString::number(names.size()) + u" nodes, waiting for sync…"_s);
                if (_deps.notify)
                    _deps.notify(localeText(u"Setting up your private line…"_s, u"専用回線を準備しています…"_s,
                                            u"Настраиваем вашу линию…"_s, u"正在为你开通专属线路，请稍候…"_s));
            }
            int succeeded = 0;
            std::vector<QCoro::Task<bool>> probes;
            for (const QString &name : names.mid(0, 5)) {
                auto one = [](BootSequence *self, QString node) -> QCoro::Task<bool> {
                    try {
                        co_await self->probeNode(node);
                        co_return true;
                    } catch (...) {
                        logCaught(u"guest warmup: node probe"_s, LogLevel::info);
                        co_return false;
                    }
                };
                probes.push_back(one(this, name));
            }
            for (auto &probe : probes) {
                const bool ok = co_await std::move(probe);
                if (ok) ++succeeded;
            }
            if (!alive.lock()) co_return;
            if (succeeded > 0) {
                ready = true;
                log(u"guest warmup: nodes ready"_s);
                if (_mounted) {
                    c.app.guestProvisionOutcomeProvider.set(true);
                    _deps.global->showNotifier(localeText(u"Your line is ready"_s, u"回線の準備が完了しました"_s,
                                                          u"Линия готова"_s, u"专属线路已就绪"_s));
                }
                break;
            }
            co_await sleepFor(_deps.limits.warmUpNextPass);
        }
        if (!ready && alive.lock()) {
            log(u"guest warmup: no ready node within 10s (slow sync/node error?), show hint and lift limit for manual retry"_s);
            if (_mounted) {
                c.app.guestProvisionOutcomeProvider.set(false);
                _deps.global->showNotifier(
                    localeText(u"Setup is slow — tap refresh in the node list or check your network"_s,
                               u"回線の準備が遅いです。ノード一覧の更新を押すかネットワークをご確認ください"_s,
                               u"Настройка идёт медленно — нажмите обновить в списке узлов или проверьте сеть"_s,
                               u"线路开通较慢，请点节点区刷新按钮重试或检查网络"_s));
            }
        }
    } catch (...) {
        log(u"guest warmup exception: "_s + currentExceptionText());
    }
    if (alive.lock() && _mounted) c.app.guestProvisioningProvider.set(false);
}

// --- login, revocation, region ---------------------------------------------------

void BootSequence::_handleLoginSuccess() {
    const bool loggedIn = _deps.account.isLoggedIn && _deps.account.isLoggedIn();
    log(u"login-success callback: token="_s + boolText(loggedIn) + u", gwLoggedIn="_s + boolText(loggedIn));
    _deps.container->app.authTokenProvider.set(loggedIn ? std::optional(signedInToken()) : std::nullopt);
    runDetached(_initApp());
    if (_deps.startHeartbeat) _deps.startHeartbeat();
}

void BootSequence::_onDeviceRevoked() {
    if (_revocationRunning) return;
    // A late 4002 answer to a request sent before an earlier revocation ended
    // finds nobody signed in: a second logout and notice would only repeat it.
    const bool signedIn = !_deps.account.isLoggedIn || _deps.account.isLoggedIn();
    if (!signedIn && !_deps.container->app.authTokenProvider.value()) return;
    _revocationRunning = true;
    runDetached(forceLogoutDeviceRevoked());
}

QCoro::Task<> BootSequence::forceLogoutDeviceRevoked() {
    std::weak_ptr<int> alive = _alive;
    log(u"device kicked (4002): clear session and go to login"_s, LogLevel::warning);
    try {
        if (_deps.cancelHeartbeat) _deps.cancelHeartbeat();
    } catch (...) {
        logCaught(u"heartbeat cancel"_s, LogLevel::info);
    }
    try {
        if (_deps.account.clearToken) co_await _deps.account.clearToken();
    } catch (...) {
        logCaught(u"token clear"_s, LogLevel::info);
    }
    if (!alive.lock()) co_return;
    if (_mounted) {
        _deps.container->app.authTokenProvider.set(std::nullopt);
        rebuild();
        if (_deps.notify)
            _deps.notify(localeText(u"Signed in on another device. Please log in again."_s,
                                    u"別のデバイスでログインされました。再度ログインしてください"_s,
                                    u"Вход выполнен на другом устройстве. Войдите снова."_s,
                                    u"账号已在其他设备登录，请重新登录"_s));
    }
    _revocationRunning = false;
}

void BootSequence::_onRegionUnavailable(const RegionAccessDecision &decision) {
    if (!_mounted || isStart()) return;
    if (_regionRetryTimer) _regionRetryTimer->stop();
    _regionDecision = decision;
    rebuild();
    arm(_regionRetryTimer, std::chrono::seconds(std::max<qint64>(decision.recheckAfterS, 0)),
        [this] { runDetached(_retryRegionAccess()); });
}

QCoro::Task<bool> BootSequence::_regionBootAllowed() {
    std::weak_ptr<int> alive = _alive;
    std::shared_ptr<RegionCheck> check = _regionCheck;
    if (!check) {
        check = std::make_shared<RegionCheck>();
        _regionCheck = check;
        if (_mounted) rebuild();
        auto run = [](std::shared_ptr<RegionCheck> target,
                      std::function<QCoro::Task<RegionAccessDecision>()> check) -> QCoro::Task<> {
            RegionAccessDecision decision;
            decision.verdict = u"unknown"_s;
            try {
                if (check) decision = co_await check();
            } catch (...) {
                logCaught(u"region check"_s, LogLevel::info);
                decision = RegionAccessDecision{};
                decision.verdict = u"unknown"_s;
            }
            target->decision.complete(decision);
        };
        runDetached(run(check, _deps.account.checkRegionAccess));
    }
    const RegionAccessDecision decision = co_await check->decision;
    if (!alive.lock()) co_return !decision.denied();
    if (_regionCheck == check) _regionCheck.reset();
    if (!_mounted) co_return !decision.denied();
    if (_regionRetryTimer) _regionRetryTimer->stop();
    _regionDecision = decision;
    rebuild();
    if (decision.denied()) {
        arm(_regionRetryTimer, std::chrono::seconds(std::max<qint64>(decision.recheckAfterS, 0)),
            [this] { runDetached(_retryRegionAccess()); });
        co_return false;
    }
    co_return true;
}

QCoro::Task<> BootSequence::_retryRegionAccess() {
    if (_regionCheck || isStart()) co_return;
    if (_deps.account.rotateRegionNetworkEpoch) _deps.account.rotateRegionNetworkEpoch();
    const bool allowed = co_await _regionBootAllowed();
    if (allowed) co_await _initApp();
}

void BootSequence::retryRegionAccess() { runDetached(_retryRegionAccess()); }

// --- periodic work ------------------------------------------------------------------

void BootSequence::_autoUpdateProfilesTask() {
    arm(_autoUpdateTimer, _deps.limits.autoUpdate, [this] { runDetached(autoUpdatePass()); });
}

QCoro::Task<> BootSequence::autoUpdatePass() {
    std::weak_ptr<int> alive = _alive;
    try {
        if (_deps.autoUpdateProfiles) co_await _deps.autoUpdateProfiles();
    } catch (...) {
        logCaught(u"profile auto-update"_s);
    }
    if (alive.lock() && _mounted) _autoUpdateProfilesTask();
}

void BootSequence::_reportFlushTask(bool first) {
    arm(_reportFlushTimer, first ? _deps.limits.firstFlush : _deps.limits.nextFlush,
        [this] { runDetached(flushReports()); });
}

QCoro::Task<> BootSequence::flushReports() {
    std::weak_ptr<int> alive = _alive;
    try {
        if (_deps.flushClientReports) co_await _deps.flushClientReports();
    } catch (...) {
        logCaught(u"client report flush"_s);
    }
    if (alive.lock() && _mounted) _reportFlushTask(false);
}

// --- network changes ----------------------------------------------------------------

void BootSequence::onConnectivityChanged(const QList<ConnectivityKind> &kinds) {
    log(u"connectivityChanged "_s + kindsText(kinds));
    _noteRegionNetwork(kinds);
    if (_deps.updateLocalIp) runDetached(_deps.updateLocalIp());
    const bool vpn = kinds.contains(ConnectivityKind::vpn);
    if (vpn == _vpnSeen) SetupControllerExt::addCheckIp(*_deps.controller);
    _vpnSeen = vpn;
    _maybeAutoConnectOnNetwork(kinds);
}

void BootSequence::_noteRegionNetwork(const QList<ConnectivityKind> &kinds) {
    QStringList names;
    for (const ConnectivityKind k : kinds)
        if (k != ConnectivityKind::vpn) names.push_back(pelko::enumName(k));
    names.sort();
    const QString key = names.join(u',');
    if (!key.isEmpty() && !_networkKey.isEmpty() && key != _networkKey && _deps.account.rotateRegionNetworkEpoch)
        _deps.account.rotateRegionNetworkEpoch();
    if (!key.isEmpty()) _networkKey = key;
    const QString type = gatewayNetworkType(kinds);
    if (type != u"unknown"_s) _networkType = type;
}

void BootSequence::_maybeAutoConnectOnNetwork(const QList<ConnectivityKind> &kinds) {
    AppController &ctl = *_deps.controller;
    if (_deps.global->exiting || !SafeStartControllerExt::hasPendingAutoConnect(ctl)) return;
    if (isStart()) {
        SafeStartControllerExt::cancelAutoConnectIntent(ctl, u"already connected"_s);
        return;
    }
    if (!_deps.container->config.appSettingProvider.value().autoRun) {
        SafeStartControllerExt::cancelAutoConnectIntent(ctl, u"autoRun turned off"_s);
        return;
    }
    const bool online =
        std::any_of(kinds.cbegin(), kinds.cend(), [](ConnectivityKind k) { return k != ConnectivityKind::none; });
    if (!online || !ctl.deps().safeStart) return;
    log(u"[auto-connect] network available, retrying auto-connect"_s);
    auto retry = [](AppController *c) -> QCoro::Task<> {
        try {
            co_await c->deps().safeStart(StartTrigger::network);
        } catch (...) {
            log(u"[auto-connect] retry failed: "_s + currentExceptionText());
        }
    };
    runDetached(retry(&ctl));
}

// --- what the root view shows ----------------------------------------------------------

BootSequence::HomeView BootSequence::view() const {
    if (_regionDecision && _regionDecision->denied()) return HomeView::Region;
    const bool loggedIn = _deps.container->app.authTokenProvider.value().has_value();
    if (_appReady && loggedIn) return HomeView::Home;
    if (_booting) return HomeView::Booting;
    return HomeView::Login;
}

static RegionTexts currentRegionTexts(const BootSequence::Deps &deps, const std::optional<RegionAccessDecision> &d) {
    const QString locale = deps.localeName ? deps.localeName() : l10n::currentLocaleName();
    return regionUnavailableTexts(locale, d ? d->observedCountry : QString());
}

QString BootSequence::regionTitle() const { return currentRegionTexts(_deps, _regionDecision).title; }
QString BootSequence::regionBody() const { return currentRegionTexts(_deps, _regionDecision).body; }
QString BootSequence::regionButton() const { return currentRegionTexts(_deps, _regionDecision).button; }
bool BootSequence::regionRightToLeft() const {
    return (_deps.localeName ? _deps.localeName() : l10n::currentLocaleName()).startsWith(u"fa"_s);
}
