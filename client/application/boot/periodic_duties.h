#pragma once

// The boot's periodic work: the profiles' auto-update every 20 minutes from
// entering home, the client-report flush (first after 30 s, then every 5
// minutes) from the root view's start, and one warm-up of the support chat's cache a
// minute after entering home. The next pass is scheduled only once
// a pass has ended, so a slow pass pushes the schedule back instead of
// piling passes up; nothing is scheduled after the root view is gone.

#include "common/lifetime.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

class BootRecords;
class BootServices;
class ClockTimer;

class PeriodicDuties final {
public:
    struct Limits {
        std::chrono::milliseconds autoUpdate{1'200'000};
        std::chrono::milliseconds firstFlush{30'000};
        std::chrono::milliseconds nextFlush{300'000};
        std::chrono::milliseconds chatWarmUp{60'000};
    };

    // `viewUp`: whether the root view is up (the boot's own flag).
    PeriodicDuties(BootServices &services, BootRecords &records, Limits limits, const bool &viewUp);
    ~PeriodicDuties();
    PeriodicDuties(const PeriodicDuties &) = delete;
    PeriodicDuties &operator=(const PeriodicDuties &) = delete;

    void scheduleAutoUpdate();
    void scheduleReportFlush(bool first);
    void scheduleChatWarmUp();
    void stop();

private:
    QCoro::Task<> autoUpdatePass();
    QCoro::Task<> flushPass();

    BootServices &_services;
    BootRecords &_records;
    Limits _limits;
    const bool &_viewUp;
    std::unique_ptr<ClockTimer> _autoUpdateTimer;
    std::unique_ptr<ClockTimer> _reportFlushTimer;
    std::unique_ptr<ClockTimer> _chatTimer;
    Lifetime _lifetime;
};
