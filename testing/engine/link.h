#pragma once

#include "asio.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace pelko::standin {

// The engine's end of the JSON-lines link: it dials the client's loopback port,
// cuts the input into lines ("\n", "\r\n" or "\r") and writes whole lines one
// after another.
class Link {
public:
    using LineHandler = std::function<void(std::string)>;

    Link(asio::io_context &io, LineHandler onLine, std::function<void()> onClosed)
        : _io(io), _socket(io), _onLine(std::move(onLine)), _onClosed(std::move(onClosed)) {}

    // "" once connected to 127.0.0.1:port, else the reason.
    std::string connect(std::uint16_t port);
    void start();
    // Queues one line (the line break is added); `after` runs once it is written.
    void send(std::string line, std::function<void()> after = {});

private:
    awaitable<void> readLoop();
    void writeNext();

    asio::io_context &_io;
    tcp::socket _socket;
    LineHandler _onLine;
    std::function<void()> _onClosed;
    std::deque<std::pair<std::string, std::function<void()>>> _queue;
    bool _writing = false;
    bool _closed = false;
};

}  // namespace pelko::standin
