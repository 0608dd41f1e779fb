#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace pelko::testing {

// A scripted peer of a JSON-lines link: listens on 127.0.0.1 at a free port,
// accepts one connection and exchanges whole lines with it. Every wait has its
// own limit, so a silent or crashed partner fails a test instead of hanging it.
class LinePeer {
public:
    LinePeer();
    ~LinePeer();
    LinePeer(const LinePeer &) = delete;
    LinePeer &operator=(const LinePeer &) = delete;

    [[nodiscard]] std::uint16_t port() const { return _port; }

    // True once a partner has connected (an earlier one is dropped first).
    bool accept(std::chrono::milliseconds limit);
    [[nodiscard]] bool connected() const { return _conn >= 0; }

    // Writes the text and a line break; false when the connection is gone.
    bool sendLine(const std::string &line);
    // Writes raw bytes as they are, for framing tests.
    bool sendRaw(const std::string &bytes);

    // The next line without its ending ("\n" or "\r\n"); none when the limit
    // passes or the partner closed first.
    std::optional<std::string> readLine(std::chrono::milliseconds limit);

    // True once the partner has closed its side (lines still unread are dropped).
    bool waitForClose(std::chrono::milliseconds limit);

    // Closes the accepted connection; the listener stays.
    void closeConnection();

private:
    bool fill(std::chrono::steady_clock::time_point deadline);

    int _listener = -1;
    int _conn = -1;
    std::uint16_t _port = 0;
    std::string _buffer;
    bool _eof = false;
};

}  // namespace pelko::testing
