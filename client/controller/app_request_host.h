#pragma once

#include "common/request/request_environment.h"
#include "providers/cells/derived_cell.h"

class GlobalState;
class StateContainer;

// The client's own HTTP requests as the running controller sees them:
// proxied through the engine once it is attached and started, under the
// configured User-Agent. Made before the controller: the desktop shell sends
// through it too.
class AppRequestHost final : public RequestHost {
public:
    // `attached`: the controller's attach flag (ControllerShared::attached),
    // read at each request.
    AppRequestHost(StateContainer &container, const GlobalState &global, const bool &attached);

    [[nodiscard]] bool attached() const override;
    [[nodiscard]] bool started() const override;
    [[nodiscard]] int port() const override;
    [[nodiscard]] QString appUa() const override;
    [[nodiscard]] QString packageUa() const override;

private:
    StateContainer &_container;
    const GlobalState &_global;
    const bool &_attached;
    Watch<Derived<bool>> _isStart;
};
