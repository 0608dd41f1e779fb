// The stand-in proxy engine: `PelkoClientCore <port>` dials 127.0.0.1:<port>,
// speaks the engine link there and ends when the link closes.
#include "engine.h"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: PelkoClientCore <port>\n";
        return 2;
    }
    int port = 0;
    const char *end = argv[1] + std::strlen(argv[1]);
    if (auto [p, ec] = std::from_chars(argv[1], end, port);
        ec != std::errc() || p != end || port <= 0 || port > 65535) {
        std::cerr << "PelkoClientCore: not a port: " << argv[1] << "\n";
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    pelko::standin::asio::io_context io;
    pelko::standin::Engine engine(io);
    if (!engine.connect(static_cast<std::uint16_t>(port))) return engine.exitCode();
    io.run();
    // The link is gone and nothing is left to flush: leave without unwinding
    // connections and timers that may still be pending in the loop.
    std::_Exit(engine.exitCode());
}
