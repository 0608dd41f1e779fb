/*
 * Each duty has its own timer, and each timer starts its work as a detached coroutine. The update
 * and flush passes arm their timer again when they end, even if the work threw, while the chat
 * warm-up does not repeat by itself. A lifetime token and the view flag decide whether a finished
 * pass may schedule the next one.
 */
#include "application/boot/periodic_duties.h"

#include "application/boot/boot_roles.h"
#include "application/boot/boot_timer.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/detached_task.h"

using namespace Qt::StringLiterals;

PeriodicDuties::PeriodicDuties(BootServices &services, BootRecords &records, Limits limits, const bool &viewUp)
    : _services(services), _records(records), _limits(limits), _viewUp(viewUp) {}

PeriodicDuties::~PeriodicDuties() = default;

void PeriodicDuties::scheduleAutoUpdate() {
    armBootTimer(_autoUpdateTimer, _limits.autoUpdate, _lifetime.token(), [this] { runDetached(autoUpdatePass()); });
}

void PeriodicDuties::scheduleReportFlush(bool first) {
    armBootTimer(_reportFlushTimer, first ? _limits.firstFlush : _limits.nextFlush, _lifetime.token(),
                 [this] { runDetached(flushPass()); });
}

void PeriodicDuties::scheduleChatWarmUp() {
    BootServices *services = &_services;
    armBootTimer(_chatTimer, _limits.chatWarmUp, _lifetime.token(),
                 [services] { runDetached(services->warmChatCache()); });
}

// Slots never armed are null and skipped. A pass already running is not cancelled, so the view
// flag must be false when it ends, or it arms its timer again.
void PeriodicDuties::stop() {
    for (auto *slot : {&_autoUpdateTimer, &_reportFlushTimer, &_chatTimer})
        if (*slot) (*slot)->stop();
}

QCoro::Task<> PeriodicDuties::autoUpdatePass() {
    // Taken before the await, because the object may be destroyed during it; the local token is
    // asked first, and only then is a member read.
    const Lifetime::Token alive = _lifetime.token();
    try {
        QCoro::Task<> updating = _services.autoUpdateProfiles();
        co_await std::move(updating);
    } catch (...) {
        logCaught(u"profile auto-update"_s);
    }
    if (!alive.ended() && _viewUp) scheduleAutoUpdate();
}

QCoro::Task<> PeriodicDuties::flushPass() {
    const Lifetime::Token alive = _lifetime.token();
    try {
        QCoro::Task<> flushing = _records.flushClientReports();
        co_await std::move(flushing);
    } catch (...) {
        logCaught(u"client report flush"_s);
    }
    if (!alive.ended() && _viewUp) scheduleReportFlush(false);
}
