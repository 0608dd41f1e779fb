// The server in-process, with short limits: a silent peer is dropped.
#include <gtest/gtest.h>

#include <thread>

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

}  // namespace
}  // namespace pelko::helper
