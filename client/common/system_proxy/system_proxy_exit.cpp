/*
 * Calls the stop step and then the registry read, up to three times, each under a timeout that
 * turns a hang into an ordinary error value. Only the registry read decides the result: a failed
 * stop request is logged and the read follows all the same.
 */
#include "common/system_proxy/system_proxy_exit.h"

#include "common/future_ext.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

QCoro::Task<VerifiedStop> stopSystemProxyVerified(VerifiedStopSteps steps) {
    if (!steps.stopProxy) co_return VerifiedStop::cleared;
    auto log = [&steps](const QString &line, LogLevel level = LogLevel::info) {
        if (steps.log) steps.log(line, level);
    };
    VerifiedStop last = VerifiedStop::stillSet;
    // If every call times out, the loop takes about 3 × (1000 + 120 + 1000) ms, or 6.36 s.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const QString n = QString::number(attempt);
        QCoro::Task<plugins::ProxyAnswer> stopping = FutureExt::withTimeout<plugins::ProxyAnswer>(
            steps.stopProxy(), 1000ms, [] { return plugins::ProxyAnswer::error(u"timed out after 1000ms"_s); });
        const plugins::ProxyAnswer answer = co_await std::move(stopping);
        if (!answer) log(u"[exit] stopProxy attempt "_s + n + u" failed: "_s + answer.error());
        co_await sleepFor(120ms);
        QCoro::Task<Result<SystemProxyState, RegistryError>> reading =
            FutureExt::withTimeout<Result<SystemProxyState, RegistryError>>(steps.readState(), 1000ms, [] {
                return Result<SystemProxyState, RegistryError>(
                    RegistryError{RegistryError::Kind::unreadable, u"timed out after 1000ms"_s});
            });
        const auto state = co_await std::move(reading);
        if (state && !state->isClients()) {
            if (attempt > 1) log(u"[exit] system proxy cleared on attempt "_s + n);
            co_return VerifiedStop::cleared;
        }
        if (!state) {
            // Each attempt overwrites last, so the result tells of the third look alone:
            // unconfirmed, unconfirmed, still set gives stillSet.
            last = VerifiedStop::unconfirmed;
            log(u"[exit] system proxy unconfirmed after stop (attempt "_s + n + u"): "_s + state.error().message +
                u", retrying"_s);
        } else {
            last = VerifiedStop::stillSet;
            log(u"[exit] system proxy still enabled after stop (attempt "_s + n + u"), retrying"_s);
        }
    }
    log(u"[exit] WARNING: system proxy may remain enabled after retries"_s, LogLevel::warning);
    co_return last;
}
