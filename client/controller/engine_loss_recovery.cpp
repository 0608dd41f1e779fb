/*
 * Stops the proxy after an engine loss and, unless the last restart was too recent, tries one safe
 * start. The recovery runs detached, so it checks its lifetime token after each wait before it
 * touches its members or the controller. A start that someone else has overtaken ends silently;
 * the other endings tell the user whether the connection is back or stays off.
 */
#include "controller/engine_loss_recovery.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/enum_meta.h"
#include "controller/app_controller.h"
#include "controller/start_controller_ext.h"
#include "l10n/app_localizations.h"
#include "manager/start/start_outcome.h"
#include "providers/state_container.h"
#include "state/global_state.h"

using namespace Qt::StringLiterals;

namespace {

void lossLog(const QString &line) { CommonPrint::instance().log(u"[engine] "_s + line, LogLevel::warning); }

// Outcomes where someone else decided (a stop, a newer start, the exit): the
// recovery has nothing to tell.
bool supersededBy(StartOutcome outcome) {
    // alreadyRunning is left out because the recovery treats it as a success.
    return outcome == StartOutcome::refusedStale || outcome == StartOutcome::refusedExiting ||
           outcome == StartOutcome::alreadyInFlight;
}

}  // namespace

void EngineLossRecovery::onEngineLost(const QString &reason) { runDetached(recover(reason)); }

QCoro::Task<> EngineLossRecovery::recover(QString reason) {
    // Nothing ran on the engine (the next press starts it again), the client
    // is leaving, or a start is under way and ends by itself.
    if (_c.global().exiting || !_c.isStart() || _c.ref().app.startTransactionProvider.value()) co_return;
    const Lifetime::Token life = _lifetime.token();
    const auto now = Clock::instance().monotonic();
    // Measured on the monotonic clock, which changes of the system time do not move. With a
    // restart at 100 s, a loss at 130 s stays off, while one at 160 s is restarted.
    const bool restart = !_lastRestart || now - *_lastRestart >= restartCooldown;
    lossLog(restart ? u"the proxy was running: stopping it, then restarting the engine"_s
                    : u"lost again soon after a restart: the proxy stops and stays off"_s);
    // Stopped in both cases, before the restart decision is acted on.
    QCoro::Task<> stopping = SetupControllerExt::stopProxy(_c, u"engine lost ("_s + reason + u')');
    co_await std::move(stopping);
    if (life.ended() || _c.global().exiting) co_return;
    if (restart) {
        // Noted before the start is tried, so a failed restart uses up the cooldown too.
        _lastRestart = now;
        // Preset to a failure, so a start that throws takes the same path as one that reports
        // failing.
        StartOutcome outcome = StartOutcome::failedUnexpected;
        try {
            QCoro::Task<StartOutcome> starting = SafeStartControllerExt::safeStart(_c, StartTrigger::manual);
            outcome = co_await std::move(starting);
        } catch (...) {
            logCaught(u"[engine] restart after the loss failed"_s, LogLevel::warning);
        }
        if (life.ended()) co_return;
        if (outcome == StartOutcome::started || outcome == StartOutcome::alreadyRunning) {
            lossLog(u"engine restarted, connected again"_s);
            _c.global().showNotifier(AppLocalizations().engineLostRestarted());
            co_return;
        }
        if (supersededBy(outcome)) co_return;
        lossLog(u"restart failed ("_s + pelko::enumName(outcome) + u"): the proxy stays off"_s);
    }
    // Reached by a loss within the cooldown and by a failed restart alike.
    _c.global().showNotifier(AppLocalizations().engineLostDisconnected());
}
