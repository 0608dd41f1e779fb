#pragma once

// The boot decision after the first frame: a preferences store that does not
// open is asked about before anything else; then the stored session is read
// and the start-up records are written. Without a session the guest trial is
// tried (home on success, the login view otherwise); a stored guest session
// ends when guest mode went away; any other session goes home.

#include "controller/attach_controller_ext.h"
#include "common/lifetime.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class BootRecords;
class BootScreen;
class GuestEntry;
class BootSession;
class StateContainer;

class BootDecision final {
public:
    struct Limits {
        std::chrono::milliseconds guest{25'000};
        std::chrono::milliseconds guestEnd{20'000};
    };
    struct Parts {
        BootSession &session;
        const InitControllerExt::AttachServices &attach;
        BootRecords &records;
        BootScreen &screen;
        GuestEntry &guest;
    };

    // `autoStart`: started at login (no daily-active event then);
    // `enterHome`: the way home once a session is there.
    BootDecision(StateContainer &container, Parts parts, bool autoStart, Limits limits,
                 std::function<QCoro::Task<>()> enterHome);

    // False when the boot stopped short of a decision: the damaged-store
    // question was asked (the exit is under way), or the boot went away.
    QCoro::Task<bool> run();

private:
    // False when the preferences store did not open: the damaged-store
    // question has been asked and the exit is under way.
    QCoro::Task<bool> preferencesUsable();
    QCoro::Task<> startRecords();

    StateContainer &_container;
    Parts _parts;
    bool _autoStart;
    Limits _limits;
    std::function<QCoro::Task<>()> _enterHome;
    Lifetime _lifetime;
};
