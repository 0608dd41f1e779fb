#include "common/panel/store_session_recovery.h"

#include "common/antiblock/gw_codes.h"

QCoro::Task<GwOutcome<GwResult>> StoreSessionRecovery::read(Read read) {
    const Lifetime::Token life = _lifetime.token();
    QCoro::Task<GwOutcome<GwResult>> firstRead = read();
    GwOutcome<GwResult> first = co_await std::move(firstRead);
    if (life.ended() || !first || first.value().code != GwCode::reauth || !_roles.isGuestSession()) co_return first;

    std::shared_ptr<Recovery> recovery = _inFlight;
    if (!recovery) {
        recovery = std::make_shared<Recovery>();
        _inFlight = recovery;
        QCoro::Task<GwOutcome<bool>> renewing = _roles.renewGuestSession();
        GwOutcome<bool> renewed = co_await std::move(renewing);
        // Waiters resume inside complete(), each on to its own second read
        // (or to its end, when the owner is gone).
        recovery->complete(std::move(renewed));
        if (life.ended()) co_return first;
    }
    const GwOutcome<bool> granted = co_await *recovery;
    if (life.ended()) co_return first;
    GwOutcome<GwResult> out = std::move(first);
    if (!granted) {
        out = GwOutcome<GwResult>::failure(granted.error());
    } else if (granted.value()) {
        QCoro::Task<GwOutcome<GwResult>> again = read();
        out = co_await std::move(again);
    }
    // A newer recovery started meanwhile is another read's to clear.
    if (!life.ended() && _inFlight == recovery) _inFlight.reset();
    co_return out;
}
