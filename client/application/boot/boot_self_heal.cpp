/*
 * Runs the account's connection repair at most once per object and keeps the answer for later
 * callers.
 */
#include "application/boot/boot_self_heal.h"

#include "controller/boot_account.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/future_ext.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

QCoro::Task<bool> BootSelfHeal::run() {
    if (_ran) {
        // A second caller while the first still runs gets its answer too.
        while (!_result) co_await sleepFor(50ms);
        co_return *_result;
    }
    // Set before the first wait, so a call arriving meanwhile waits for the answer instead of
    // starting another repair.
    _ran = true;
    CommonPrint &print = CommonPrint::instance();
    print.log(u"boot self-heal: gateway request failed on startup, running fallback rescue…"_s, LogLevel::warning);
    bool ok = false;
    try {
        QCoro::Task<bool> bounded =
            FutureExt::withTimeout<bool>(_access.repairConnection(), _limit, [] { return false; });
        ok = co_await std::move(bounded);
    } catch (...) {
        logCaught(u"boot self-heal"_s, LogLevel::info);
        ok = false;
    }
    // Reached after success, time-out and exception alike; without a value here the waiting
    // callers would loop forever.
    _result = ok;
    print.log(u"boot self-heal: rescue "_s + (ok ? u"ok → retry"_s : u"no-op"_s));
    co_return ok;
}
