#pragma once

// Shop reads that meet an expired guest session get a new guest session and
// are read again, once. Reads that meet it while a recovery runs wait on that
// same recovery: one guest session is asked for, however many reads failed.

#include "common/antiblock/gw_error.h"
#include "common/antiblock/gw_result.h"
#include "common/completer.h"
#include "common/lifetime.h"

#include <QCoroTask>

#include <functional>
#include <memory>

// What a recovery needs of the session's owner.
class SessionRecoveryRoles {
public:
    virtual ~SessionRecoveryRoles() = default;
    [[nodiscard]] virtual bool isGuestSession() const = 0;
    // A new guest session: true when it was granted.
    virtual QCoro::Task<GwOutcome<bool>> renewGuestSession() = 0;
};

class StoreSessionRecovery {
public:
    using Read = std::function<QCoro::Task<GwOutcome<GwResult>>()>;

    explicit StoreSessionRecovery(SessionRecoveryRoles &roles) : _roles(roles) {}

    // The read's answer; after an expired guest session and a granted
    // recovery, the answer of the read repeated. A failed recovery's error
    // takes the place of the answer.
    QCoro::Task<GwOutcome<GwResult>> read(Read read);

    [[nodiscard]] bool recovering() const { return _inFlight != nullptr; }

private:
    using Recovery = Completer<GwOutcome<bool>>;

    SessionRecoveryRoles &_roles;
    std::shared_ptr<Recovery> _inFlight;
    Lifetime _lifetime;
};
