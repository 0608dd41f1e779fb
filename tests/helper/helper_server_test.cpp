// The server in-process, with short limits: a silent peer is dropped, and
// connections past the cap take the place of those that wait longest.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "service/hub/api_server.h"
#include "service/hub/hub.h"
#include "support/http_client.h"

namespace pelko::helper {
namespace {

using namespace std::chrono_literals;

class ServerInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.bind(0));
        worker = std::thread([this] { server.run(2); });
    }
    void TearDown() override {
        server.stop();
        worker.join();
    }

    Hub hub{std::string(64, 'a')};
    ApiServer server{hub, ServerLimits{200ms, 1024}};
    std::thread worker;
};

TEST_F(ServerInProcess, ASilentPeerIsDropped) {
    pelko::testing::HttpConnection idle;
    ASSERT_TRUE(idle.connect(server.port()));
    EXPECT_TRUE(idle.waitForClose(3s));

    pelko::testing::HttpConnection halfHeader;
    ASSERT_TRUE(halfHeader.connect(server.port()));
    ASSERT_TRUE(halfHeader.send("GET /ping HTTP/1.1\r\nHost: 127.0.0.1:"));
    EXPECT_TRUE(halfHeader.waitForClose(3s));
}

TEST_F(ServerInProcess, AnIdleKeptAliveConnectionIsDroppedAfterItsReply) {
    pelko::testing::HttpConnection c;
    ASSERT_TRUE(c.connect(server.port()));
    ASSERT_TRUE(c.send(pelko::testing::buildRequest("GET", "/ping", server.port())));
    const auto r = c.readResponse(3s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, std::string(64, 'a'));
    EXPECT_TRUE(c.waitForClose(3s));
}

TEST_F(ServerInProcess, BodyLimitAppliesAndClosesTheConnection) {
    pelko::testing::HttpConnection c;
    ASSERT_TRUE(c.connect(server.port()));
    ASSERT_TRUE(c.send(pelko::testing::buildRequest("POST", "/start", server.port(), {}, std::string(1025, 'x'))));
    const auto r = c.readResponse(3s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->body, "Request body read error: body limit exceeded");
    EXPECT_TRUE(c.waitForClose(3s));
}

// A server of four connections at most, whose connections wait long for
// their requests unless more than half are open.
class CappedServer : public ::testing::Test {
protected:
    void start(std::chrono::milliseconds pressuredIdle) {
        server.emplace(hub, ServerLimits{30s, 1024, 4, pressuredIdle, 100ms});
        ASSERT_FALSE(server->bind(0));
        worker = std::thread([this] { server->run(2); });
    }
    void TearDown() override {
        if (!server) return;
        server->stop();
        worker.join();
    }
    // Opened one after another, so the first has waited longest.
    void open(std::vector<std::unique_ptr<pelko::testing::HttpConnection>> &into, int count) {
        for (int i = 0; i < count; ++i) {
            into.push_back(std::make_unique<pelko::testing::HttpConnection>());
            ASSERT_TRUE(into.back()->connect(server->port()));
            std::this_thread::sleep_for(50ms);
        }
    }
    bool pingAnswered() {
        const auto r = pelko::testing::httpExchange(server->port(),
                                                    pelko::testing::buildRequest("GET", "/ping", server->port()), 3s);
        return r && r->status == 200;
    }

    Hub hub{std::string(64, 'a')};
    std::optional<ApiServer> server;
    std::thread worker;
};

TEST_F(CappedServer, AtTheCapANewConnectionTakesThePlaceOfTheOneThatWaitedLongest) {
    start(30s);
    // Silent peers, and peers that drip a request they never finish.
    for (const char *sent : {"", "GET /ping HTTP/1.1\r\nHost: 127.0.0.1:"}) {
        SCOPED_TRACE(sent);
        std::vector<std::unique_ptr<pelko::testing::HttpConnection>> idle;
        open(idle, 4);
        if (*sent) {
            for (auto &c : idle) ASSERT_TRUE(c->send(sent));
        }
        EXPECT_TRUE(pingAnswered());
        // The ping's connection took the first one's place; the others stay.
        EXPECT_TRUE(idle[0]->waitForClose(3s));
        EXPECT_FALSE(idle[1]->waitForClose(300ms));
        // Each newcomer goes on taking the oldest place: the server keeps answering.
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(pingAnswered()) << i;
    }
}

TEST_F(CappedServer, UnderPressureAnIdleConnectionIsDroppedSooner) {
    start(200ms);
    std::vector<std::unique_ptr<pelko::testing::HttpConnection>> idle;
    open(idle, 3);
    // The third came when more than half the cap was open.
    EXPECT_TRUE(idle[2]->waitForClose(3s));
    EXPECT_FALSE(idle[0]->waitForClose(300ms));
}

// Refusals cost the service a look at the caller, so a connection gets only
// a few of them; other answers do not count.
TEST_F(CappedServer, AConnectionRefusedThreeTimesIsClosed) {
    start(30s);
    pelko::testing::HttpConnection c;
    ASSERT_TRUE(c.connect(server->port()));
    const std::string refused =
        pelko::testing::buildRequest("POST", "/stop", server->port(), {"Origin: http://page.example"});
    const std::string ping = pelko::testing::buildRequest("GET", "/ping", server->port());
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(c.send(refused));
        const auto r = c.readResponse(3s);
        ASSERT_TRUE(r) << "refusal " << i;
        EXPECT_EQ(r->status, 403);
        if (i == 3) break;
        EXPECT_EQ(r->header("Connection"), std::nullopt);
        ASSERT_TRUE(c.send(ping));
        EXPECT_EQ(c.readResponse(3s)->status, 200);
    }
    EXPECT_TRUE(c.waitForClose(3s));
}

}  // namespace
}  // namespace pelko::helper
