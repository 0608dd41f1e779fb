#pragma once

// One accepted engine socket: bytes to lines of UTF-8, end and errors reported once.
// A reply of megabytes is read over many turns of the event loop, a bounded
// share each, so the thread keeps to its other events (frames) meanwhile.

#include "core/line_splitter.h"

#include <QObject>
#include <QTcpSocket>

#include <functional>
#include <memory>

class EngineConnection final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineConnection)
public:
    // The most one turn reads, from the system into the socket's buffer and
    // from there into lines: well under a millisecond of copying and checking.
    static constexpr qint64 readChunkBytes = 256 * 1024;

    struct Handlers {
        std::function<void(QByteArray)> onLine;
        std::function<void(QString)> onReadError;
        std::function<void(QString)> onSocketError;
        std::function<void()> onEnd;
    };

    explicit EngineConnection(QTcpSocket *socket);  // takes ownership
    ~EngineConnection() override;

    // Starts reading; the lines of what is already buffered come from this
    // call on, a share of it at once and the rest in later turns.
    void start(Handlers handlers);
    [[nodiscard]] QTcpSocket *socket() const { return _socket.get(); }
    // Closes the socket; the end of input follows.
    void close();
    // Stops all further reports (a replaced connection must not speak for the link).
    void silence() { _handlers = {}; }
    [[nodiscard]] bool ended() const { return _ended; }

private:
    // Reads one share of what has arrived; more is read in a later turn.
    void readAvailable();
    void readChunk();
    void finish();

    std::unique_ptr<QTcpSocket> _socket;
    LineSplitter _splitter;
    Handlers _handlers;
    bool _ended = false;
    bool _moreQueued = false;
};
