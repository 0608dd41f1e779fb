/*
 * Feeds the scheduler's current inputs to the runtime and, when a delivery is on record for this
 * context, queues a receipt of what became of it. Context, delivery and digest are read before the
 * wait for the engine and compared again after it, so a result that no longer matches them yields
 * no receipt. Until an active policy has been seen, a pass does no more than react to a changed
 * context.
 */
#include "manager/scheduler/scheduler_refresh.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "manager/scheduler/scheduler_identity.h"
#include "manager/scheduler/scheduler_receipts.h"
#include "manager/scheduler/scheduler_runtime.h"
#include "manager/scheduler/scheduler_selection.h"
#include "manager/scheduler/scheduler_session.h"
#include "manager/scheduler/scheduler_text.h"

using namespace Qt::StringLiterals;

SchedulerRefresh::SchedulerRefresh(Parts parts) : _parts(std::move(parts)) {}

void SchedulerRefresh::refresh() { runDetached(refreshAndWait()); }

QCoro::Task<> SchedulerRefresh::refreshAndWait() {
    SchedulerSession &session = *_parts.session;
    const QString context = session.schedulerContext();
    if (_lastContext != context) {
        _lastContext = context;
        // clear() notifies nobody, so the facade's changed() has to follow it. The first call
        // counts as a change too, since no context is remembered yet.
        _parts.selection->hint().clear();
        _parts.selection->changed();
    }
    // Stays set once a policy was seen: later passes without one must still reach the runtime so
    // that it can withdraw exclusions.
    if (session.activePolicy()) _engaged = true;
    if (!_engaged) co_return;

    SchedulerRuntime &runtime = *_parts.runtime;
    if (_parts.setEngineHooks) {
        _parts.setEngineHooks([&runtime] { runtime.invalidateCore(); },
                              [this, &runtime] {
                                  // Has to come before refresh(), because update() refuses with
                                  // "core_unconfirmed" until the engine is marked ready.
                                  runtime.coreReady();
                                  refresh();
                              });
    }

    SchedulerReceiptOutbox &outbox = *_parts.outbox;
    const std::optional<QString> delivery =
        outbox.currentDeliveryContext() == context ? outbox.currentDeliveryId() : std::nullopt;
    const std::optional<QString> digest = _parts.identity->appliedConfigSha256();
    QCoro::Task<SchedulerInstallResult> updating =
        runtime.update(digest, context, _parts.identity->manifest(), session.activePolicy());
    const SchedulerInstallResult r = co_await std::move(updating);

    if (!delivery || session.schedulerContext() != context || outbox.currentDeliveryId() != delivery ||
        r.code == u"superseded"_s)
        co_return;
    const QString status = runtime.status();
    // A success is reported only while the runtime still shows that same installation; a failure
    // has none to compare and goes straight to a "rejected" receipt.
    if (r.ok &&
        (_parts.identity->appliedConfigSha256() != digest || r.generation != runtime.installedEngineGeneration() ||
         r.context != runtime.coreContext() || (status != u"installed"_s && status != u"cleared"_s)))
        co_return;

    SchedulerReceipt receipt;
    receipt.deliveryId = *delivery;
    receipt.stage = !r.ok ? u"rejected"_s : (status == u"installed"_s ? u"applied"_s : u"cleared"_s);
    receipt.configSha256 = digest;
    receipt.coreGeneration = r.generation;
    receipt.coreContext = r.context;
    receipt.reason = scheduler::isReasonCode(r.code) ? r.code : u"unknown"_s;
    try {
        QCoro::Task<bool> adding = outbox.add(receipt);
        if (!co_await std::move(adding))
            CommonPrint::instance().log(u"scheduler receipt queue full or rejected"_s, LogLevel::warning);
    } catch (const std::exception &) {
        CommonPrint::instance().log(u"scheduler receipt storage unavailable"_s, LogLevel::warning);
    }
}
