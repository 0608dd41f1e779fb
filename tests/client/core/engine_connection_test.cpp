// One engine socket read in bounded shares: lines of megabytes arrive whole
// and in order over many turns of the event loop, a line of bad bytes is
// reported in its place without costing any other line, and nothing is
// reported after the end.

#include "core/engine_connection.h"
#include "support/event_loop.h"
#include "support/scripted_engine.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// `size` bytes of text whose characters are one to four bytes long, so the
// shares cut through characters.
std::string textOf(size_t size, char tag) {
    const std::string unit = std::string(1, tag) + "é中😀";
    std::string out;
    while (out.size() + unit.size() <= size) out += unit;
    return out + std::string(size - out.size(), tag);
}

class EngineConnectionTest : public ::testing::Test {
protected:
    EngineConnectionTest() { server.listen(QHostAddress::LocalHost); }

    // A connection to the scripted engine, not reading until start().
    std::unique_ptr<EngineConnection> accept() { return accept(engine); }
    std::unique_ptr<EngineConnection> accept(ScriptedEngine &peer) {
        if (!peer.connectTo(server.serverPort()) || !spinUntil([&] { return server.hasPendingConnections(); }))
            return nullptr;
        return std::make_unique<EngineConnection>(server.nextPendingConnection());
    }
    // Lines are recorded by their names in `known`, others by their size.
    EngineConnection::Handlers recording() {
        return {[this](QByteArray line) {
                    const std::string text = line.toStdString();
                    const auto it =
                        std::find_if(known.begin(), known.end(), [&](const auto &k) { return k.second == text; });
                    events.push_back(it != known.end()  ? it->first
                                     : text.size() < 64 ? text
                                                        : std::to_string(text.size()) + " bytes");
                },
                [this](QString) { events.push_back("<error>"); }, [this](QString) { events.push_back("<socket>"); },
                [this] { events.push_back("<end>"); }};
    }

    QTcpServer server;
    ScriptedEngine engine;
    std::vector<std::pair<std::string, std::string>> known;
    std::vector<std::string> events;
};

// Everything is on the socket before the reading starts: the first turn reads
// one share, and the rest comes in later turns, whole and in order.
TEST_F(EngineConnectionTest, BufferedMegabytesArriveOverManyTurnsInOrder) {
    auto connection = accept();
    ASSERT_TRUE(connection);
    const std::string big = textOf(3'000'000, 'a');
    const std::string other = textOf(1'000'000, 'b');
    const std::string input = big + "\nshort\r\n" + other + "\rtail";
    known = {{"big", big}, {"other", other}};
    ASSERT_TRUE(engine.sendRaw(input));
    QTcpSocket *socket = connection->socket();
    ASSERT_TRUE(spinUntil([&] { return socket->bytesAvailable() == qint64(input.size()); }));

    connection->start(recording());
    EXPECT_TRUE(events.empty());  // no line ends within the first share
    int turns = 0;
    const auto delivered = [&] {
        ++turns;
        return events.size() == 3;
    };
    ASSERT_TRUE(spinUntil(delivered));
    EXPECT_GE(turns, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"big", "short", "other"}));

    engine.close();
    ASSERT_TRUE(spinUntil([&] { return events.size() == 5; }));
    EXPECT_EQ(events[3], "tail");
    EXPECT_EQ(events[4], "<end>");
}

// Lines sent while the reading runs, in pieces of every size, keep their order;
// a malformed line is reported alone, where it stood, and the reading goes on
// after it as if it had never come: however the reads cut the input, no line
// around it is lost and no second error follows.
TEST_F(EngineConnectionTest, AMalformedLineIsReportedAloneWhereverTheReadsCutIt) {
    const std::string big = textOf(2'000'000, 'c');
    const std::string badBig = "\xff" + textOf(1'000'000, 'd');
    struct Case {
        const char *name;
        std::string input;
        std::vector<std::string> events;  // besides the end
    };
    const Case cases[] = {
        {"megabyte lines around a megabyte bad one",
         "first\n" + big + "\n" + badBig + "\nafter the error\n" + big + "\nlast\n",
         {"first", "big", "<error>", "after the error", "big", "last"}},
        {"bad byte just before the break", "ok\nbad\xff\nnext\n", {"ok", "<error>", "next"}},
        {"character cut short by the break", "ok\n\xe4\xb8\nnext\n", {"ok", "<error>", "next"}},
        {"bad lines in a row", "\xc0\xaf\n\xed\xa0\x80\nfine\n", {"<error>", "<error>", "fine"}},
        {"crlf around a bad line", "a\r\n\x80x\r\nc\r\n", {"a", "<error>", "c"}},
        {"bad line then a tail at the end", "a\n\xf4\x90\x80\x80\ntail", {"a", "<error>", "tail"}},
    };
    known = {{"big", big}};
    for (const Case &c : cases) {
        // Whole in one write, and cut into pieces of every size from one byte up.
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cut ? ", in pieces" : ", in one write"));
            ScriptedEngine peer;
            auto connection = accept(peer);
            ASSERT_TRUE(connection);
            events.clear();
            connection->start(recording());
            if (cut) {
                for (size_t at = 0, piece = 1; at < c.input.size(); at += piece, piece = piece * 3 + 7)
                    ASSERT_TRUE(peer.sendRaw(c.input.substr(at, piece)));
            } else {
                ASSERT_TRUE(peer.sendRaw(c.input));
            }
            peer.close();
            ASSERT_TRUE(spinUntil([&] { return !events.empty() && events.back() == "<end>"; }));
            std::vector<std::string> want = c.events;
            want.push_back("<end>");
            EXPECT_EQ(events, want);
        }
    }
}

// Closed, and then destroyed, while a share is still to be read: the end is
// reported once and nothing comes after it.
TEST_F(EngineConnectionTest, NothingIsReportedAfterTheConnectionIsClosed) {
    auto connection = accept();
    ASSERT_TRUE(connection);
    const std::string input = textOf(1'000'000, 'e') + "\nlate\n";
    ASSERT_TRUE(engine.sendRaw(input));
    QTcpSocket *socket = connection->socket();
    ASSERT_TRUE(spinUntil([&] { return socket->bytesAvailable() == qint64(input.size()); }));
    connection->start(recording());
    connection->close();
    // What was read of the unfinished line is its text at the end of input.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events.front().find(" bytes"), std::string::npos);
    EXPECT_EQ(events.back(), "<end>");
    connection.reset();
    drainEvents();
    EXPECT_EQ(events.size(), 2u);
}

}  // namespace
