/*
 * Launches Xvfb as a child process and turns the display number it prints into an X display name.
 */
#include "virtual_display.h"

#include "support/wait_until.h"

#include <chrono>

namespace pelko::testing {

namespace {
constexpr auto kDisplayLimit = std::chrono::seconds(10);
}

bool VirtualDisplay::start(const std::string &screen, std::string &error) {
    if (!_server.start("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"})) {
        error = "Xvfb did not start: " + _server.error();
        return false;
    }
    // The wait also ends when the server exits, so an early failure does not use up the whole
    // limit.
    const bool told = waitUntil(
        [&] { return _server.stdoutText().find('\n') != std::string::npos || !_server.running(); }, kDisplayLimit);
    const std::string out = _server.stdoutText();
    if (!told || out.find('\n') == std::string::npos) {
        error = "Xvfb named no display within 10 s: " + _server.stderrText();
        return false;
    }
    // Output of "99\n" becomes ":99".
    _name.assign(1, ':').append(out, 0, out.find('\n'));
    return true;
}

}  // namespace pelko::testing
