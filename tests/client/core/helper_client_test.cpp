// The client side of the helper service's API: what each call sends, what it
// makes of the answers, and its one limit for the whole exchange.

#include "core/helper_client.h"
#include "support/event_loop.h"
#include "support/scripted_engine.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <QCoroTask>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Every client here expects this digest. The wrong answer to a ping has the same 64 characters in
// length, so only its content can make it fail.
const QString digest = QString(64, u'a');

// A loopback HTTP peer on the test's thread. It answers each whole request
// with a fixed status and body, or, trickling, sends a head announcing a long
// body and then one byte of it every 50 ms.
class HttpPeer : public QObject {
public:
    // Port 0 lets the system choose a free port, which port() then gives to the client.
    explicit HttpPeer(int status = 200, QByteArray body = {}) : _status(status), _body(std::move(body)) {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket *s = _server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
        });
    }
    void trickle() { _trickle = true; }
    [[nodiscard]] quint16 port() const { return _server.serverPort(); }
    // The last whole request: head and body.
    [[nodiscard]] QByteArray request() const { return _request; }
    [[nodiscard]] int trickled() const { return _trickled; }

private:
    void onRead(QTcpSocket *s) {
        // A request may come in several reads, so the bytes are gathered for each socket until the
        // request is whole.
        QByteArray &buf = _buffers[s];
        buf += s->readAll();
        const auto headEnd = buf.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        qsizetype length = 0;
        // The 15 is the length of "content-length:". From "Content-Length: 42\r" it leaves "
        // 42\r", and trimming gives 42. Without such a header the length stays 0 and the request
        // ends with its head.
        for (const auto &line : buf.left(headEnd).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        // The 4 is the blank line after the head: with headEnd at 100 and a body of 10 bytes, the
        // request is whole at 114.
        if (buf.size() < headEnd + 4 + length) return;
        _request = buf.left(headEnd + 4 + length);
        buf.remove(0, headEnd + 4 + length);
        if (!_trickle) {
            s->write("HTTP/1.1 " + QByteArray::number(_status) + " X\r\nContent-Length: " +
                     QByteArray::number(_body.size()) + "\r\nConnection: close\r\n\r\n" + _body);
            // Qt sends what is still waiting to be written before it closes the connection, so the
            // answer is not cut.
            s->disconnectFromHost();
            return;
        }
        // At one byte every 50 ms a body of this size would take many hours, so the answer cannot
        // end by itself during a test.
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
        auto *timer = new QTimer(s);  // owned by the socket
        connect(timer, &QTimer::timeout, s, [this, s] {
            s->write("x");
            ++_trickled;
        });
        // The socket object may outlive its connection; without this the count would go on after
        // the client has left.
        connect(s, &QTcpSocket::disconnected, timer, &QTimer::stop);
        timer->start(50);
    }

    QTcpServer _server;
    int _status;
    QByteArray _body;
    bool _trickle = false;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QByteArray _request;
    int _trickled = 0;
};

// The last value is the client's limit for a whole call. The trickle test below steps up to
// exactly these 2000 ms, so the two must change together.
HelperClient::Options options(quint16 port) {
    return {port, digest, QStringLiteral("/opt/pelko/PelkoClientCore"), 2000ms};
}

using Call = std::function<QCoro::Task<bool>(HelperClient &)>;
struct Operation {
    const char *name;
    Call call;
};
// Tests also pick these by index, so the order matters: 0 is ping, 1 is start, 2 is stop.
const Operation kOperations[] = {
    {"ping", [](HelperClient &c) { return c.pingHelper(); }},
    {"start", [](HelperClient &c) { return c.startCoreByHelper(QStringLiteral("7890")); }},
    {"stop", [](HelperClient &c) { return c.stopCoreByHelper(); }},
};

bool run(HelperClient &client, const Call &call) {
    auto task = call(client);
    // Longer than the client's own limit of 2 s, so a stuck call should end by that limit first.
    return awaitTask(task, 10s);
}

// Ping must bring back the digest, while start and stop must bring back nothing: for them a text
// means a refusal even with status 200.
TEST(HelperClient, AnswersCountOnlyWithStatus200AndTheExpectedBody) {
    struct Case {
        const char *name;
        Call call;
        int status;
        QByteArray body;
        bool expected;
    };
    const Case cases[] = {
        {"ping with the digest", kOperations[0].call, 200, digest.toUtf8(), true},
        {"ping with another digest", kOperations[0].call, 200, QByteArray(64, 'b'), false},
        {"ping with the digest and an error status", kOperations[0].call, 500, digest.toUtf8(), false},
        {"start answered empty", kOperations[1].call, 200, {}, true},
        {"start refused with a text", kOperations[1].call, 200, "The SHA256 hash ...", false},
        {"start refused with a status", kOperations[1].call, 415, {}, false},
        {"stop answered empty", kOperations[2].call, 200, {}, true},
        {"stop not found", kOperations[2].call, 404, {}, false},
    };
    for (const auto &c : cases) {
        HttpPeer peer(c.status, c.body);
        HelperClient client(options(peer.port()));
        EXPECT_EQ(run(client, c.call), c.expected) << c.name;
    }
}

TEST(HelperClient, StartSendsThePathAndThePortAsJson) {
    HttpPeer peer;
    HelperClient client(options(peer.port()));
    ASSERT_TRUE(run(client, kOperations[1].call));
    const QByteArray request = peer.request();
    EXPECT_TRUE(request.startsWith("POST /start HTTP/1.1\r\n")) << request.toStdString();
    // Names of HTTP headers may come in either case, so the request is lowered before the search.
    // The body is compared as it was sent.
    EXPECT_TRUE(request.toLower().contains("\r\ncontent-type: application/json\r\n")) << request.toStdString();
    EXPECT_TRUE(request.endsWith("\r\n\r\n{\"path\":\"/opt/pelko/PelkoClientCore\",\"arg\":\"7890\"}"))
        << request.toStdString();
}

TEST(HelperClient, NothingListeningIsFalse) {
    // The port is taken and given back when the block ends, which yields a number on which nothing
    // listens.
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    HelperClient client(options(port));
    for (const auto &op : kOperations) EXPECT_FALSE(run(client, op.call)) << op.name;
}

// The limit counts from the start of the call: a peer that keeps sending a
// little at a time must not hold the caller past it.
TEST(HelperClient, EachCallEndsAtItsLimitHoweverTheAnswerTrickles) {
    for (const auto &op : kOperations) {
        pelko::testing::FakeClock clock;
        HttpPeer peer;
        peer.trickle();
        HelperClient client(options(peer.port()));
        auto task = op.call(client);
        // Five bytes arriving show that the answer is under way before the fake clock moves, so
        // the limit is tested in the middle of a body.
        ASSERT_TRUE(spinUntil([&] { return peer.trickled() >= 5; })) << op.name;
        clock.advance(1999ms);
        spinFor(100ms);  // nothing may end the call early
        EXPECT_FALSE(task.isReady()) << op.name << ": ended before its limit";
        clock.advance(1ms);
        // The clock now stands at 1999 + 1 = 2000 ms, the whole limit. The 3 s here are only real
        // time for the event loop to deliver the end.
        ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 3s)) << op.name << ": still waiting after its limit";
        EXPECT_FALSE(takeFinished(task)) << op.name;
    }
}

}  // namespace
