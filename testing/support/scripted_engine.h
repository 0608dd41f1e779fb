#pragma once

// The engine's side of the link, scripted by a test: dials the client's
// listener and exchanges raw bytes. Every wait keeps the Qt event loop
// turning, so the client under test runs on the same thread.

#include <QSocketNotifier>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class ScriptedEngine {
public:
    ScriptedEngine() = default;
    ~ScriptedEngine();
    ScriptedEngine(const ScriptedEngine &) = delete;
    ScriptedEngine &operator=(const ScriptedEngine &) = delete;

    // True once the connection stands; the client may accept it later.
    bool connectTo(quint16 port, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    bool sendRaw(const std::string &bytes, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    bool sendLine(const std::string &line) { return sendRaw(line + "\n"); }
    // The next line the client wrote, without its "\n"; none when the limit
    // passes or the client closed first.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // True once the client closed the connection.
    bool waitForClose(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    void close();

private:
    // Turns the event loop until `done` holds, waking as soon as the socket is
    // ready in that direction.
    bool waitOnSocket(QSocketNotifier::Type direction, const std::function<bool()> &done,
                      std::chrono::milliseconds limit) const;
    // Takes what has arrived; false once the client has closed.
    bool receive();

    int _fd = -1;
    std::string _buffer;
    bool _closedByPeer = false;
};
