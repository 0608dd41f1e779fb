#pragma once

// The guest trial at the start: without a stored session, a guest account is
// provisioned when the operator offers guest mode (after a failed try, once
// more when the boot's repair found a way through); a stored guest session
// ends when guest mode is no longer offered.

#include <QCoroTask>

#include <utility>

class BootSelfHeal;
class BootSession;

class GuestEntry final {
public:
    GuestEntry(BootSession &session, BootSelfHeal &selfHeal) : _session(session), _selfHeal(selfHeal) {}

    // True when a guest session now exists.
    QCoro::Task<bool> tryEnter();
    // True when the stored session is a guest's and guest mode went away.
    QCoro::Task<bool> sessionShouldEnd();
    // Whether the session entered is a new guest account, once: its nodes
    // are warmed up after its subscription is in.
    [[nodiscard]] bool takeFresh() { return std::exchange(_fresh, false); }

private:
    BootSession &_session;
    BootSelfHeal &_selfHeal;
    bool _fresh = false;
};
