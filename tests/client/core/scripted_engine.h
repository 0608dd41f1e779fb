#pragma once

// The engine's side of the link, scripted by a test: dials the client's
// listener and exchanges raw bytes. Every wait keeps the Qt event loop
// turning, so the client under test runs on the same thread.

#include <QByteArray>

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

    bool connectTo(quint16 port);
    bool sendRaw(const std::string &bytes);
    bool sendLine(const std::string &line) { return sendRaw(line + "\n"); }
    // The next line the client wrote, without its "\n".
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // True once the client closed the connection.
    bool waitForClose(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    void close();

private:
    int _fd = -1;
    std::string _buffer;
};

// Turns the event loop until `done` holds or the limit passes.
bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
