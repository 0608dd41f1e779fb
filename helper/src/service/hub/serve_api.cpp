#include "service/hub/serve_api.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "service/hub/api_server.h"

namespace pelko::helper {

void serveApi(Hub &hub, std::uint16_t port) {
    ApiServer server(hub);
    if (const auto error = server.bind(port)) {
        std::fprintf(stderr, "error binding to 127.0.0.1:%u: %s\n", static_cast<unsigned>(port), error->c_str());
        std::fflush(stderr);
        std::abort();
    }
    server.run(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace pelko::helper
