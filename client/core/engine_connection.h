#pragma once

// One accepted engine socket: bytes to lines of UTF-8, end and errors reported once.

#include "core/line_splitter.h"

#include <QObject>
#include <QTcpSocket>

#include <functional>
#include <memory>

class EngineConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineConnection)
public:
    struct Handlers {
        std::function<void(QByteArray)> onLine;
        std::function<void(QString)> onReadError;
        std::function<void(QString)> onSocketError;
        std::function<void()> onEnd;
    };

    explicit EngineConnection(QTcpSocket *socket);  // takes ownership
    ~EngineConnection() override;

    // Starts reading; lines already buffered are delivered at once.
    void start(Handlers handlers);
    [[nodiscard]] QTcpSocket *socket() const { return _socket.get(); }
    // Closes the socket; the end of input follows.
    void close();
    // Stops all further reports (a replaced connection must not speak for the link).
    void silence() { _handlers = {}; }
    [[nodiscard]] bool ended() const { return _ended; }

private:
    void readAvailable();
    void finish();

    std::unique_ptr<QTcpSocket> _socket;
    LineSplitter _splitter;
    Handlers _handlers;
    bool _ended = false;
};
