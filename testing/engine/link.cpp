/*
 * Carries text lines both ways over one loopback TCP socket. connect dials and waits for the
 * result, then start launches the read coroutine, which cuts the input into lines for _onLine and,
 * when the input ends, sets _closed, closes the socket and calls _onClosed. Outgoing lines wait in
 * _queue and leave one at a time, with _writing marking a write under way.
 */
#include "link.h"

#include <array>
#include <iostream>

namespace pelko::standin {
namespace {

// A line longer than this is not a request; the link is dropped rather than
// letting the buffer grow without end.
constexpr std::size_t kMaxLine = 64u * 1024 * 1024;

}  // namespace

std::string Link::connect(std::uint16_t port) {
    boost::system::error_code ec;
    _socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
    if (ec) return ec.message();
    _socket.set_option(tcp::no_delay(true), ec);
    return {};
}

void Link::start() { asio::co_spawn(_io, readLoop(), asio::detached); }

awaitable<void> Link::readLoop() {
    std::string pending;
    std::array<char, 64 * 1024> buf;
    bool lastWasCr = false;
    for (;;) {
        boost::system::error_code ec;
        const auto n =
            co_await _socket.async_read_some(asio::buffer(buf), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = buf[i];
            // lastWasCr outlives each read, so a pair split between two reads is still one break:
            // "a\r" then "\nb\n" gives "a" and "b" with no empty line between.
            if (c == '\n' && lastWasCr) {  // the second half of "\r\n"
                lastWasCr = false;
                continue;
            }
            lastWasCr = c == '\r';
            if (c == '\n' || c == '\r') {
                _onLine(std::exchange(pending, {}));
                if (_closed) co_return;
                continue;
            }
            pending.push_back(c);
        }
        if (pending.size() > kMaxLine) {
            std::cerr << "standin: link line over " << kMaxLine << " bytes, closing\n";
            break;
        }
    }
    if (!pending.empty() && !_closed) _onLine(std::exchange(pending, {}));
    _closed = true;
    boost::system::error_code ignored;
    _socket.close(ignored);
    if (_onClosed) _onClosed();
}

void Link::send(std::string line, std::function<void()> after) {
    if (_closed) return;
    line.push_back('\n');
    _queue.emplace_back(std::move(line), std::move(after));
    // A second async_write started now could mix its bytes into the first, so during a write the
    // line just waits for the completion handler.
    if (!_writing) writeNext();
}

void Link::writeNext() {
    if (_queue.empty() || _closed) {
        _writing = false;
        return;
    }
    _writing = true;
    // The buffer points into the front string, which must stay in the queue until the write
    // completes; appending to a deque leaves it in place.
    asio::async_write(_socket, asio::buffer(_queue.front().first),
                      [this](const boost::system::error_code &ec, std::size_t) {
                          auto after = std::move(_queue.front().second);
                          _queue.pop_front();
                          if (ec) {
                              _writing = false;
                              return;  // the read side sees the end and closes the link
                          }
                          // _writing is still true here, so a send made by the callback just
                          // queues its line and the call below picks it up.
                          if (after) after();
                          writeNext();
                      });
}

}  // namespace pelko::standin
