/*
 * Looks up the public address and publishes each stage in networkDetectionProvider: loading, then
 * the address or none. startCheck() debounces and ends in checkIp(), which can also be awaited
 * directly. Two guards follow the wait: the Lifetime token for a destroyed object, and the start
 * time for a check that a newer one replaced.
 */
#include "manager/shell/network_detection.h"

#include "common/clock.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/detached_task.h"
#include "providers/state_container.h"

#include <algorithm>

using namespace Qt::StringLiterals;

NetworkDetection::NetworkDetection(Deps deps) : _deps(std::move(deps)) {
    if (!_deps.debouncer) _deps.debouncer = &Debouncer::instance();
}

NetworkDetection::~NetworkDetection() {
    _deps.debouncer->cancel(FunctionTag::checkIp);
    if (_cancelToken) _cancelToken->cancel();
}

void NetworkDetection::startCheck() {
    const Lifetime::Token life = _lifetime.token();
    _deps.debouncer->call(
        FunctionTag::checkIp,
        [this, life] {
            if (!life.ended()) runDetached(checkIp());
        },
        kDebounce);
}

QCoro::Task<> NetworkDetection::checkIp() {
    StateContainer &c = _deps.container;
    if (!c.app.initProvider.value()) co_return;
    const bool isStart = c.layout.isStartProvider.watch()->value();
    // _lastIsStart is empty before the first check, and empty does not equal false, so that check
    // runs. After a check made while started it is true, so the first one after a stop runs too.
    if (!isStart && _lastIsStart == false && c.view.networkDetectionProvider.value().ipInfo) co_return;

    // Strictly increasing, so two checks in one millisecond still tell apart.
    const qint64 t = std::max(Clock::instance().now().toMSecsSinceEpoch(), _checkStartedAt + 1);
    // If the last check started at 1000 and the clock still reads 1000, this one gets 1001, and
    // the older check sees 1001 > 1000 and gives up.
    _checkStartedAt = t;
    if (_cancelToken) _cancelToken->cancel();
    auto token = CancelToken::create();
    _cancelToken = token;

    CommonPrint::instance().log(u"checkIp start"_s);
    c.view.networkDetectionProvider.set(NetworkDetectionState{true, std::nullopt});
    _lastIsStart = isStart;

    const Lifetime::Token life = _lifetime.token();
    auto checking = _deps.checkIp(token);
    const Result<IpInfo> res = co_await std::move(checking);
    // Must come before members are read again, as the object may have been destroyed during the
    // wait.
    if (life.ended()) co_return;
    CommonPrint::instance().log(u"checkIp res: "_s + res.toString());
    // A check that a later one replaced changes nothing.
    if (_checkStartedAt > t) co_return;
    if (res.isSuccess() && res.data) c.view.networkDetectionProvider.set(NetworkDetectionState{false, *res.data});
    else c.view.networkDetectionProvider.set(NetworkDetectionState{false, std::nullopt});
}
