#pragma once

// A virtual X display of its own for a benchmark or test: Xvfb picks a free
// display number and tells it; the server stops with this object.

#include "support/child_process.h"

#include <string>

namespace pelko::testing {

class VirtualDisplay {
public:
    // Starts Xvfb with one screen of `screen` ("1024x768x24"); false with
    // `error` set when it does not start or names no display within 10 s.
    bool start(const std::string &screen, std::string &error);
    // ":<number>", once started.
    [[nodiscard]] const std::string &name() const { return _name; }
    [[nodiscard]] pid_t pid() const { return _server.pid(); }

private:
    ChildProcess _server;
    std::string _name;
};

}  // namespace pelko::testing
