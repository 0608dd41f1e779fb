#pragma once

#include "common/request/request_environment.h"

class AppController;

// The client's own HTTP requests as the running controller sees them:
// proxied through the engine once it is attached and started, under the
// configured User-Agent.
class AppRequestHost final : public RequestHost {
public:
    explicit AppRequestHost(const AppController &controller) : _c(controller) {}

    [[nodiscard]] bool attached() const override;
    [[nodiscard]] bool started() const override;
    [[nodiscard]] int port() const override;
    [[nodiscard]] QString appUa() const override;
    [[nodiscard]] QString packageUa() const override;

private:
    const AppController &_c;
};
