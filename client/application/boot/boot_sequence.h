#pragma once

// The root view's state from the first frame to the home screen, and the
// duties it keeps for the whole session: after the first frame it enters the
// guest trial or goes on with the stored session; `_initApp` passes the
// region gate, attaches the controller (stops waiting after its limit but
// never cancels it), starts the periodic work, shows the window and the home
// view and fetches the user's information and subscription (a newer fetch
// makes an older one's results stale). It also clears a system proxy an
// earlier run left behind, schedules client-report flushes, logs the user
// out once when the server revokes this device, keeps the region view up
// while the region is refused, and reacts to network changes.

#include "controller/boot_account.h"
#include "manager/start/stale_proxy_cleanup.h"
#include "common/antiblock/gw_error.h"
#include "controller/attach_controller_ext.h"
#include "platform/connectivity.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppController;
class ClockTimer;
class GlobalState;
class StateContainer;
struct Delay;

class BootSequence final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BootState)
    QML_UNCREATABLE("made by the start-up")
    Q_DISABLE_COPY_MOVE(BootSequence)
    Q_PROPERTY(HomeView view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool regionChecking READ regionChecking NOTIFY viewChanged)
    Q_PROPERTY(QString regionTitle READ regionTitle NOTIFY viewChanged)
    Q_PROPERTY(QString regionBody READ regionBody NOTIFY viewChanged)
    Q_PROPERTY(QString regionButton READ regionButton NOTIFY viewChanged)
    Q_PROPERTY(bool regionRightToLeft READ regionRightToLeft NOTIFY viewChanged)

public:
    enum class HomeView { Booting, Login, Home, Region };
    Q_ENUM(HomeView)

    struct Limits {
        std::chrono::milliseconds guest{25'000};
        std::chrono::milliseconds guestEnd{20'000};
        std::chrono::milliseconds selfHeal{20'000};
        std::chrono::milliseconds attach{40'000};
        std::chrono::milliseconds bootstrap{75'000};
        std::chrono::milliseconds firstFlush{30'000};
        std::chrono::milliseconds nextFlush{300'000};
        std::chrono::milliseconds autoUpdate{1'200'000};
        std::chrono::milliseconds crispWarmUp{60'000};
        std::chrono::milliseconds deferredApplyStep{1'000};
        int deferredApplyTries = 60;
        std::chrono::milliseconds warmUpDeadline{10'000};
        std::chrono::milliseconds warmUpProbe{6'000};
        std::chrono::milliseconds warmUpNoGroups{2'000};
        std::chrono::milliseconds warmUpNextPass{3'000};
    };

    struct Deps {
        StateContainer *container = nullptr;  // required
        GlobalState *global = nullptr;        // required
        AppController *controller = nullptr;  // required
        BootAccount account{};
        InitControllerExt::AttachServices attach{};
        std::function<void()> showWindow{};
        // Whether the root view's navigator exists; none: it does.
        std::function<bool()> navigatorReady{};
        std::function<void(std::function<void()>)> afterNextFrame{};
        // Puts the revoked-device and refused-region hooks into the gateway
        // client's slots (empty ones clear them).
        std::function<void(std::function<void()>, std::function<void(const RegionAccessDecision &)>)> setGatewayHooks{};
        // The heartbeat with an immediate first tick; and its cancel.
        std::function<void()> startHeartbeat{};
        std::function<void()> cancelHeartbeat{};
        std::function<QCoro::Task<>()> flushClientReports{};
        // The client-report side of the start: crash handlers in place (again:
        // harmless when the entry point did it) and every request that failed
        // on all endpoints recorded for the next flush.
        std::function<void()> installCrashHandlers{};
        std::function<void(std::function<void(const GwError &)>)> setUnreachableHook{};
        std::function<QCoro::Task<>(GwError)> recordGatewayFailure{};
        // The program's version text; throws when it cannot be read.
        std::function<QString()> readAppVersion{};
        // The start's events once per installation, the daily-active event
        // (skipped on an auto-start) and the second, longer pass over crash
        // markers of earlier runs (not waited for).
        std::function<QCoro::Task<>()> trackFirstOpen{};
        std::function<QCoro::Task<>()> trackNewInstall{};
        std::function<QCoro::Task<>()> trackDailyActive{};
        std::function<QCoro::Task<>()> reportCrashMarkers{};
        bool autoStart = false;
        std::function<QCoro::Task<>()> autoUpdateProfiles{};
        std::function<void()> initLink{};
        std::function<void()> maybeCheckUpdate{};
        std::function<QCoro::Task<>()> warmCrispCache{};
        // A notice floating over the current screen.
        std::function<void(const QString &)> notify{};
        std::function<QCoro::Task<>()> updateLocalIp{};
        // The current locale's name ("en", "zh_TW", ...).
        std::function<QString()> localeName{};
        // A delay test of one node; none: the engine's.
        std::function<QCoro::Task<Delay>(QString url, QString node)> probeDelay{};
        QString warmUpUrl = QStringLiteral("http://cp.cloudflare.com/generate_204");
        // The stale-proxy check at creation; skipped without a registry.
        StaleProxyCleanup staleProxy{};
        Limits limits{};
    };

    explicit BootSequence(Deps deps, QObject *parent = nullptr);
    ~BootSequence() override;

    // The steps when the view is created: gateway hooks, listeners, the
    // stale-proxy check, the report schedule.
    void start();
    // The steps when the view is removed (the exit itself is the caller's).
    void stop();

    // After the first frame: guest trial, or the stored session.
    QCoro::Task<> bootDecision();
    QCoro::Task<> _initApp();
    // False when the preferences store did not open: the damaged-store
    // question has been asked and the exit is under way.
    QCoro::Task<bool> _preferencesUsable();
    QCoro::Task<bool> _tryEnterGuest();
    QCoro::Task<bool> _guestSessionShouldEnd();
    QCoro::Task<bool> _bootSelfHeal();
    QCoro::Task<> _fetchUserInfoAndSubscribe(int generation);
    QCoro::Task<> _addSubscribeProfile(bool isRetry = false, bool bootRetry = false);
    QCoro::Task<> _applySubscriptionWhenAttached();
    QCoro::Task<> _warmUpGuestNodes();
    QCoro::Task<bool> _regionBootAllowed();
    QCoro::Task<> _retryRegionAccess();
    void _onDeviceRevoked();
    void _onRegionUnavailable(const RegionAccessDecision &decision);
    void _handleLoginSuccess();
    void _autoUpdateProfilesTask();
    void _reportFlushTask(bool first = true);
    QCoro::Task<> _loadAppVer();
    void _initClientReports();
    void onConnectivityChanged(const QList<ConnectivityKind> &kinds);
    void _noteRegionNetwork(const QList<ConnectivityKind> &kinds);
    void _maybeAutoConnectOnNetwork(const QList<ConnectivityKind> &kinds);

    Q_INVOKABLE void retryRegionAccess();
    Q_INVOKABLE void loginSucceeded() { _handleLoginSuccess(); }

    [[nodiscard]] HomeView view() const;
    [[nodiscard]] bool regionChecking() const { return _regionCheck != nullptr; }
    [[nodiscard]] QString regionTitle() const;
    [[nodiscard]] QString regionBody() const;
    [[nodiscard]] QString regionButton() const;
    [[nodiscard]] bool regionRightToLeft() const;
    [[nodiscard]] bool appReady() const { return _appReady; }
    [[nodiscard]] bool booting() const { return _booting; }
    [[nodiscard]] int bootstrapGeneration() const { return _bootstrapCounter; }
    [[nodiscard]] bool attachRunning() const { return _attachRunning; }
    [[nodiscard]] const std::optional<RegionAccessDecision> &regionDecision() const { return _regionDecision; }
    [[nodiscard]] const QString &networkType() const { return _networkType; }
    // None until `_loadAppVer` has read it.
    [[nodiscard]] const std::optional<QString> &appVersion() const { return _appVer; }

Q_SIGNALS:
    void viewChanged();
    // The boot decision has ended (whatever it chose).
    void bootDecided();
    // `_initApp` entered the home view.
    void homeEntered();

private:
    struct RegionCheck;
    void rebuild() { Q_EMIT viewChanged(); }
    void arm(std::unique_ptr<ClockTimer> &slot, std::chrono::milliseconds delay, std::function<void()> fn);
    QCoro::Task<> runInitApp();
    QCoro::Task<> bootstrapFetch();
    QCoro::Task<> forceLogoutDeviceRevoked();
    QCoro::Task<> flushReports();
    QCoro::Task<> autoUpdatePass();
    QCoro::Task<> probeNode(QString node);
    [[nodiscard]] QString localeText(const QString &en, const QString &ja, const QString &ru, const QString &zh) const;
    [[nodiscard]] bool isStart() const;

    Deps _deps;
    bool _mounted = false;
    bool _appReady = false;
    bool _booting = true;
    bool _attachRunning = false;
    bool _revocationRunning = false;
    bool _freshGuest = false;
    bool _selfHealRan = false;
    std::optional<bool> _selfHealResult;
    bool _vpnSeen = false;
    int _bootstrapCounter = 0;
    QString _networkKey;
    QString _networkType = QStringLiteral("unknown");
    std::optional<QString> _appVer;
    std::optional<RegionAccessDecision> _regionDecision;
    std::shared_ptr<RegionCheck> _regionCheck;
    std::unique_ptr<ClockTimer> _regionRetryTimer;
    std::unique_ptr<ClockTimer> _autoUpdateTimer;
    std::unique_ptr<ClockTimer> _reportFlushTimer;
    std::unique_ptr<ClockTimer> _crispTimer;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
