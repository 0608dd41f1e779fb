#include "application/boot/chat_warm_up_schedule.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "platform/preferences_store.h"

using namespace Qt::StringLiterals;

QString ChatWarmUpSchedule::attemptKey() { return u"crisp_warm_attempt_ts"_s; }
QString ChatWarmUpSchedule::successKey() { return u"crisp_warm_ok_ts"_s; }

ChatWarmUpSchedule::ChatWarmUpSchedule(PreferencesStore &prefs, std::function<QCoro::Task<bool>()> warmUp)
    : _prefs(prefs), _warmUp(std::move(warmUp)) {}

QCoro::Task<bool> ChatWarmUpSchedule::run() {
    try {
        const qint64 lastAttempt = _prefs.getInt(attemptKey()).value_or(0);
        const qint64 lastSuccess = _prefs.getInt(successKey()).value_or(0);
        const qint64 now = Clock::instance().nowMSecsSinceEpoch();
        if (now - lastAttempt < kAttemptGapMs || now - lastSuccess < kSuccessGapMs) co_return false;
        if (!_prefs.setInt(attemptKey(), now)) throw std::runtime_error("the attempt's time could not be stored");
        if (!_warmUp) co_return true;
        auto warming = _warmUp();
        if (co_await std::move(warming) && !_prefs.setInt(successKey(), now))
            CommonPrint::instance().log(u"[Crisp] warmup done, its time not stored"_s, LogLevel::warning);
        co_return true;
    } catch (const std::exception &e) {
        CommonPrint::instance().log(u"[Crisp] warmup skipped: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
    } catch (...) {
        logCaught(u"[Crisp] warmup skipped"_s);
    }
    co_return false;
}
