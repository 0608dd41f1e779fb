#pragma once

#include "common/request/request_environment.h"
#include "providers/cells/derived_cell.h"

class GlobalState;
class StateContainer;
struct ControllerShared;

// The client's own HTTP requests as the running controller sees them:
// proxied through the engine once it is attached and started, under the
// configured User-Agent. Made before the controller: the desktop shell sends
// through it too.
class AppRequestHost final : public RequestHost {
public:
    AppRequestHost(StateContainer &container, const GlobalState &global, const ControllerShared &shared);

    [[nodiscard]] bool attached() const override;
    [[nodiscard]] bool started() const override;
    [[nodiscard]] int port() const override;
    [[nodiscard]] QString appUa() const override;
    [[nodiscard]] QString packageUa() const override;

private:
    StateContainer &_container;
    const GlobalState &_global;
    const ControllerShared &_shared;
    Watch<Derived<bool>> _isStart;
};
