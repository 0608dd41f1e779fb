#pragma once

// The root view's state from the first frame to the home screen, and the
// owner of the boot's jobs (application/boot/), which it runs in order: after
// the first frame the boot decision (guest trial or stored session); on the
// way home the region gate, the controller's attach (it stops waiting after
// its limit but never cancels it), the periodic duties, the window and the
// home view, and the bootstrap fetch (then a fresh guest's warm-up). For the
// whole session it also clears a system proxy an earlier run left behind,
// logs the user out once when the server revokes this device, keeps the
// region view up while the region is refused, and follows network changes.

#include "application/boot/boot_decision.h"
#include "common/lifetime.h"
#include "application/boot/boot_roles.h"
#include "application/boot/boot_self_heal.h"
#include "application/boot/bootstrap_fetch.h"
#include "application/boot/device_revocation.h"
#include "application/boot/guest_entry.h"
#include "application/boot/guest_warm_up.h"
#include "application/boot/network_watch.h"
#include "application/boot/periodic_duties.h"
#include "application/boot/region_gate.h"
#include "common/request/request_targets.h"
#include "manager/start/stale_proxy_cleanup.h"
#include "controller/attach_controller_ext.h"
#include "platform/services/connectivity.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AppController;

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
        BootDecision::Limits decision{};
        std::chrono::milliseconds selfHeal{20'000};
        std::chrono::milliseconds attach{40'000};
        BootstrapFetch::Limits bootstrap{};
        PeriodicDuties::Limits periodic{};
        GuestWarmUp::Limits warmUp{};
    };

    struct Deps {
        InitControllerExt::AttachServices attach{};
        // Started at login: no daily-active event, and a silent launch stays in the tray.
        bool autoStart = false;
        // The check address the guest's nodes are warmed up with.
        QString warmUpUrl = RequestTargets::current().guestWarmUpUrl;
        // A delay test of one node for the guest warm-up; none: the engine's.
        GuestWarmUp::DelayTest probeDelay{};
        // The stale-proxy check at creation; skipped without a registry.
        StaleProxyCleanup staleProxy{};
        Limits limits{};
    };

    BootSequence(AppController &controller, BootRoles roles, Deps deps, QObject *parent = nullptr);
    ~BootSequence() override;

    // The steps when the view is created: gateway hooks, listeners, the
    // stale-proxy check, the report schedule.
    void start();
    // The steps when the view is removed (the exit itself is the caller's).
    void stop();

    // After the first frame: guest trial, or the stored session.
    QCoro::Task<> bootDecision();
    // The region asked again; home once it is allowed.
    QCoro::Task<> retryRegion();
    void onConnectivityChanged(const QList<ConnectivityKind> &kinds);

    Q_INVOKABLE void retryRegionAccess();
    Q_INVOKABLE void loginSucceeded();

    [[nodiscard]] HomeView view() const;
    [[nodiscard]] bool regionChecking() const { return _region.checking(); }
    [[nodiscard]] QString regionTitle() const;
    [[nodiscard]] QString regionBody() const;
    [[nodiscard]] QString regionButton() const;
    [[nodiscard]] bool regionRightToLeft() const;
    [[nodiscard]] bool appReady() const { return _appReady; }
    [[nodiscard]] bool booting() const { return _booting; }
    [[nodiscard]] int bootstrapGeneration() const { return _bootstrap.generation(); }
    [[nodiscard]] bool attachRunning() const { return _attachRunning; }
    [[nodiscard]] const std::optional<RegionAccessDecision> &regionDecision() const { return _region.decision(); }
    [[nodiscard]] const QString &networkType() const { return _network.networkType(); }
    // None until `start` has read it.
    [[nodiscard]] const std::optional<QString> &appVersion() const { return _appVer; }

Q_SIGNALS:
    void viewChanged();
    // The boot decision has ended (whatever it chose).
    void bootDecided();
    // Home was entered: the home view shows.
    void homeEntered();
    // The work that follows entering home (the bootstrap fetch) has ended,
    // whatever its outcome: the start-up's burst of work is over.
    void bootSettled();

private:
    void rebuild() { Q_EMIT viewChanged(); }
    // Home: the region gate, the attach, then everything that follows it.
    QCoro::Task<> enterHome();
    QCoro::Task<> attachAndEnter();
    void initClientReports();
    [[nodiscard]] bool isStart() const;

    AppController &_controller;
    BootRoles _roles;
    Deps _deps;
    bool _mounted = false;
    bool _appReady = false;
    bool _booting = true;
    bool _attachRunning = false;
    std::optional<QString> _appVer;
    BootSelfHeal _selfHeal;
    GuestEntry _guest;
    BootDecision _decision;
    RegionGate _region;
    BootstrapFetch _bootstrap;
    GuestWarmUp _warmUp;
    PeriodicDuties _periodic;
    DeviceRevocation _revocation;
    NetworkWatch _network;
    Lifetime _lifetime;
};
