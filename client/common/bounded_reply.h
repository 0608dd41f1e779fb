#pragma once

// Reading a network reply so that the sender does not decide how much memory
// it takes. A reply's own buffer is unbounded by default: the network stack
// reads the socket as fast as the peer writes, whatever the reader does with
// it. Bounded, the stack leaves what does not fit in the socket (the peer then
// waits), and the reader takes the body as it comes, up to a cap that holds
// while reading rather than once the body is whole.

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

#include <functional>

class QNetworkReply;

inline constexpr qint64 replyReadBufferBytes = 256 * 1024;

// Bounds the reply's buffer; readers that take the body themselves call this
// before the event loop runs again.
void boundReadBuffer(QNetworkReply &reply);

// Takes a reply's body as it arrives, keeping it or only counting it. Past
// `cap` bytes it keeps nothing more and calls `overCap` once (the owner
// usually aborts the reply there). Its connections end with it.
class BoundedBody {
public:
    enum class Keep { body, count };
    BoundedBody(QNetworkReply &reply, qint64 cap, Keep keep, std::function<void()> overCap);
    BoundedBody(const BoundedBody &) = delete;
    BoundedBody &operator=(const BoundedBody &) = delete;

    // Takes what the reply still holds; called once it finished.
    void drain();
    [[nodiscard]] bool overCap() const { return _over; }
    [[nodiscard]] qint64 received() const { return _received; }
    // The body kept so far (empty with Keep::count).
    [[nodiscard]] QByteArray takeBody() { return std::move(_body); }

private:
    void take();
    // The announced length, else the cap.
    [[nodiscard]] qint64 room() const;

    QNetworkReply &_reply;
    qint64 _cap;
    Keep _keep;
    std::function<void()> _overCap;
    // Room for the whole body is asked for once, before the first piece: a
    // buffer grown as pieces arrive is copied whenever it moves, which held
    // the body twice. Untouched room costs address space, not memory.
    QByteArray _body;
    qint64 _received = 0;
    bool _over = false;
    QObject _context;  // holds the connection to the reply for as long as this lives
};
