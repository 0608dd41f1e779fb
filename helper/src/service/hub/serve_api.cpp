/*
 * Reads the port from text and runs the API server on it.
 */
#include "service/hub/serve_api.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "service/hub/api_server.h"

namespace pelko::helper {

std::optional<std::uint16_t> apiPortFrom(const char *text) {
    if (text == nullptr || *text == '\0') return kApiPort;
    char *end = nullptr;
    // strtoul reports overflow only through errno, so an old value must be cleared first. For
    // "80x", end stops at the x and the text is refused.
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

void serveApi(Hub &hub, std::uint16_t port) {
    ApiServer server(hub);
    if (const auto error = server.bind(port)) {
        std::fprintf(stderr, "error binding to 127.0.0.1:%u: %s\n", static_cast<unsigned>(port), error->c_str());
        std::fflush(stderr);
        std::abort();
    }
    // hardware_concurrency may return 0 when the number is unknown; one worker is then used.
    server.run(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace pelko::helper
