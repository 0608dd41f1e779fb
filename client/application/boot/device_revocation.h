#pragma once

// The server revoked this device (code 4002): the heartbeat stops, the stored
// session is cleared and the login view comes back with a notice, once
// however many answers carry the code.

#include "common/lifetime.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class BootScreen;
class BootServices;
class BootSession;
class StateContainer;

class DeviceRevocation final {
public:
    // `viewUp`: whether the root view is up (the boot's own flag);
    // `viewChanged`: the root view must look again.
    DeviceRevocation(BootSession &session, StateContainer &container, BootScreen &screen, BootServices &services,
                     const bool &viewUp, std::function<void()> viewChanged);

    void onRevoked();

private:
    QCoro::Task<> logOut();

    BootSession &_session;
    StateContainer &_container;
    BootScreen &_screen;
    BootServices &_services;
    const bool &_viewUp;
    std::function<void()> _viewChanged;
    bool _running = false;
    Lifetime _lifetime;
};
