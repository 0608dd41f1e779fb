#pragma once

// The application controller of the running program and what it stands on:
// the engine link, the helper service under the system's service manager
// (installed only from this build's verified programs, behind the system's
// elevation prompt), and the HTTP proxy rule of the client's own requests.
// Made once the state container exists. Notices and dialogs reach the user
// once the root view registers its status manager with the global state.

#include <memory>

class AppController;
class GlobalState;
class StateContainer;

class AppServices {
public:
    AppServices(StateContainer &container, GlobalState &global);
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    [[nodiscard]] AppController &controller() const;

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};
