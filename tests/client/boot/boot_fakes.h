#pragma once

// The boot's roles as its tests fake them: every call counted or recorded,
// records and passes that end at once unless the test holds them.

#include "application/boot/boot_roles.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/completer.h"
#include "common/future_ext.h"
#include "controller/boot_account.h"

#include <QList>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

// A pass that counts itself and, while the test holds it, waits.
struct HeldPass {
    int passes = 0;
    // Set: the pass waits until it completes.
    std::shared_ptr<Completer<std::monostate>> gate;

    QCoro::Task<> run() {
        ++passes;
        if (const auto held = gate) co_await *held;
    }
};

class FakeBootScreen final : public BootScreen {
public:
    int windowShown = 0;
    // Called on every show, after it is counted.
    std::function<void()> onShow;
    QStringList notices;
    QString locale = QStringLiteral("en");
    bool navigator = true;

    void showWindow() override {
        ++windowShown;
        if (onShow) onShow();
    }
    bool navigatorReady() const override { return navigator; }
    void afterNextFrame(std::function<void()> fn) override { QTimer::singleShot(0, std::move(fn)); }
    void notify(const QString &text) override { notices.push_back(text); }
    QString localeName() const override { return locale; }
};

class FakeBootRecords final : public BootRecords {
public:
    // The records in the order they were asked for.
    QStringList calls;
    // Set: the crash-marker pass waits until it completes.
    std::shared_ptr<Completer<std::monostate>> holdCrashMarkers;
    Result<QString> version = Result<QString>::success(QStringLiteral("1.0.0"));
    int crashHandlerInstalls = 0;
    std::function<void(const GwError &)> unreachableHook;
    QList<GwError> gatewayFailures;
    HeldPass flush;

    QCoro::Task<> trackFirstOpen() override {
        calls.push_back(QStringLiteral("first open"));
        co_return;
    }
    QCoro::Task<> trackNewInstall() override {
        calls.push_back(QStringLiteral("new install"));
        co_return;
    }
    QCoro::Task<> trackDailyActive() override {
        calls.push_back(QStringLiteral("daily active"));
        co_return;
    }
    QCoro::Task<> reportCrashMarkers() override {
        calls.push_back(QStringLiteral("crash markers"));
        if (const auto held = holdCrashMarkers) co_await *held;
    }
    Result<QString> readAppVersion() override { return version; }
    void installCrashHandlers() override { ++crashHandlerInstalls; }
    void setUnreachableHook(std::function<void(const GwError &)> hook) override { unreachableHook = std::move(hook); }
    QCoro::Task<> recordGatewayFailure(GwError error) override {
        gatewayFailures.push_back(std::move(error));
        co_return;
    }
    QCoro::Task<> flushClientReports() override { return flush.run(); }
};

class FakeBootServices final : public BootServices {
public:
    // Set: the gateway hooks go into its request path.
    GatewayClient *gateway = nullptr;
    int heartbeatStarts = 0;
    int heartbeatCancels = 0;
    int localIpReads = 0;
    HeldPass autoUpdate;

    void setGatewayHooks(std::function<void()> revoked,
                         std::function<void(const RegionAccessDecision &)> regionUnavailable) override {
        if (!gateway) return;
        gateway->requests().deviceRevokedHook = std::move(revoked);
        gateway->requests().regionUnavailableHook = std::move(regionUnavailable);
    }
    void startHeartbeat() override { ++heartbeatStarts; }
    void cancelHeartbeat() override { ++heartbeatCancels; }
    void initLink() override {}
    void maybeCheckUpdate() override {}
    QCoro::Task<> updateLocalIp() override {
        ++localIpReads;
        co_return;
    }
    QCoro::Task<> autoUpdateProfiles() override { return autoUpdate.run(); }
    QCoro::Task<> warmChatCache() override { co_return; }
};

// Signed out, no guest mode, no subscription, an "unknown" region and a
// repair that finds nothing, unless the test says otherwise.
class FakeBootAccount final : public BootAccount {
public:
    bool loggedIn = false;
    bool guestMode = false;
    // Called on every ask for guest mode.
    std::function<void()> onGuestModeAsked;
    int regionChecks = 0;
    // Set: the region check waits for it; else the region is "unknown".
    std::shared_ptr<Completer<RegionAccessDecision>> regionAnswer;
    int epochs = 0;
    int repairs = 0;
    // How long a repair takes (on the test's clock), and what it finds.
    std::chrono::milliseconds repairTakes{0};
    bool repairFinds = false;

    QCoro::Task<> loadToken() override { co_return; }
    bool isLoggedIn() const override { return loggedIn; }
    QCoro::Task<> clearToken() override {
        loggedIn = false;
        co_return;
    }
    QCoro::Task<bool> fetchGuestMode() override {
        if (onGuestModeAsked) onGuestModeAsked();
        co_return guestMode;
    }
    QCoro::Task<Json> guest() override { co_return Json{{"success", false}}; }
    bool isGuestSession() const override { return false; }

    QCoro::Task<Json> getUserInfo() override { co_return Json{{"data", nullptr}}; }
    QCoro::Task<std::optional<QString>> fetchSubscribeUrl() override { co_return std::nullopt; }
    QCoro::Task<Result<HttpResponse>> download(QString, SubscriptionFunnelSink *) override {
        co_return Result<HttpResponse>::error(QStringLiteral("nothing to download"));
    }
    QCoro::Task<RegionAccessDecision> checkRegionAccess() override {
        ++regionChecks;
        if (const auto held = regionAnswer) co_return co_await *held;
        RegionAccessDecision unknown;
        unknown.verdict = QStringLiteral("unknown");
        co_return unknown;
    }
    void rotateRegionNetworkEpoch() override { ++epochs; }
    QCoro::Task<bool> repairConnection() override {
        ++repairs;
        if (repairTakes > std::chrono::milliseconds(0)) co_await sleepFor(repairTakes);
        co_return repairFinds;
    }
};

struct FakeBootRoles {
    FakeBootScreen screen;
    FakeBootRecords records;
    FakeBootServices services;
    FakeBootAccount account;

    [[nodiscard]] BootRoles roles() { return {screen, records, services, account}; }
};
