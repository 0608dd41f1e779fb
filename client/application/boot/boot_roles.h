#pragma once

// The roles the boot reaches the rest of the program through, beside the
// controller's attach: the window and its notices, the start-up records and
// client reports, the services the boot starts, and the account (its session
// and access sides, controller/boot_account.h). The program implements them in
// program_boot_roles.h and controller/gateway_boot_account.h; the tests with
// one set of fakes.

#include "common/antiblock/gw_error.h"
#include "common/antiblock/region_access.h"
#include "common/result.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class BootAccount;

// The window the boot shows and what floats over it.
class BootScreen {
public:
    virtual ~BootScreen() = default;
    virtual void showWindow() = 0;
    // Whether the root view's navigator exists yet.
    [[nodiscard]] virtual bool navigatorReady() const = 0;
    virtual void afterNextFrame(std::function<void()> fn) = 0;
    // A notice floating over the current screen.
    virtual void notify(const QString &text) = 0;
    // The current locale's name ("en", "zh_TW", ...).
    [[nodiscard]] virtual QString localeName() const = 0;
};

// The start-up's records and the client reports. Each record's failure only
// goes to the log: the boot goes on.
class BootRecords {
public:
    virtual ~BootRecords() = default;
    // The start's events once per installation, the daily-active event and
    // the second, longer pass over crash markers of earlier runs.
    virtual QCoro::Task<> trackFirstOpen() = 0;
    virtual QCoro::Task<> trackNewInstall() = 0;
    virtual QCoro::Task<> trackDailyActive() = 0;
    virtual QCoro::Task<> reportCrashMarkers() = 0;
    // The program's version text; an error when it cannot be read.
    [[nodiscard]] virtual Result<QString> readAppVersion() = 0;
    // Crash handlers in place (again: harmless when the entry point did it).
    virtual void installCrashHandlers() = 0;
    // Where a request that failed on every endpoint is told (empty: nowhere).
    virtual void setUnreachableHook(std::function<void(const GwError &)> hook) = 0;
    // Keeps such a failure for the next flush.
    virtual QCoro::Task<> recordGatewayFailure(GwError error) = 0;
    virtual QCoro::Task<> flushClientReports() = 0;
};

// The program's services the boot starts and keeps going.
class BootServices {
public:
    virtual ~BootServices() = default;
    // Puts the revoked-device and refused-region hooks into the gateway
    // client's slots (empty ones clear them).
    virtual void setGatewayHooks(std::function<void()> revoked,
                                 std::function<void(const RegionAccessDecision &)> regionUnavailable) = 0;
    // The heartbeat with an immediate first tick; and its cancel.
    virtual void startHeartbeat() = 0;
    virtual void cancelHeartbeat() = 0;
    virtual void initLink() = 0;
    virtual void maybeCheckUpdate() = 0;
    virtual QCoro::Task<> updateLocalIp() = 0;
    virtual QCoro::Task<> autoUpdateProfiles() = 0;
    virtual QCoro::Task<> warmChatCache() = 0;
};

// Every role the boot is made over; each must outlive it.
struct BootRoles {
    BootScreen &screen;
    BootRecords &records;
    BootServices &services;
    BootAccount &account;
};
