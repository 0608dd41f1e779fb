// Downloads against hostile peers on loopback: an address, or a hop it
// redirects to, that is the helper service on this computer is never asked
// for; an empty answer, a drip and silence each fail within their limits. The
// helper stands in as a recording server at its own port: whatever it sees
// would have stopped the engine.

#include "support/loopback_http_server.h"
#include "support/streaming_server.h"
#include "support/task_await.h"

#include "common/helper_address.h"
#include "common/request/request.h"
#include "support/request_fakes.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;
using pelko::testing::StreamedAnswer;
using pelko::testing::StreamingServer;

namespace {

const QString kToHelper = u"refused: the address is the VPN helper service on this computer"_s;

TEST(HelperAddress, EverySpellingOfThisComputerAtTheHelperPort) {
    constexpr quint16 port = 48732;
    const char *helper[] = {
        "http://127.0.0.1:48732/stop",
        "http://localhost:48732/stop",
        "http://LOCALHOST.:48732/stop",
        "http://api.localhost:48732/stop",
        "http://[::1]:48732/stop",
        "http://[0:0:0:0:0:0:0:1]:48732/stop",
        "http://[::ffff:127.0.0.1]:48732/stop",
        "http://127.8.9.10:48732/stop",
        "http://127.1:48732/stop",
        "http://2130706433:48732/stop",
        "http://0x7f000001:48732/stop",
        "http://0.0.0.0:48732/stop",
        "http://[::]:48732/stop",
        "https://127.0.0.1:48732/stop",
    };
    for (const char *address : helper)
        EXPECT_TRUE(HelperAddress::isHelper(QUrl(QString::fromLatin1(address)), port)) << address;
    const char *elsewhere[] = {
        "http://127.0.0.1:48733/stop",  // another port on this computer
        "http://127.0.0.1/stop",        // the scheme's port
        "http://sub.example.org:48732/stop",
        "http://128.0.0.1:48732/stop",
        "http://192.168.1.1:48732/stop",
        "http://notlocalhost:48732/stop",
    };
    for (const char *address : elsewhere)
        EXPECT_FALSE(HelperAddress::isHelper(QUrl(QString::fromLatin1(address)), port)) << address;
    EXPECT_TRUE(HelperAddress::isHelper(QUrl(u"http://127.0.0.1/stop"_s), 80));
    EXPECT_TRUE(HelperAddress::isHelper(QUrl(u"https://localhost/stop"_s), 443));
}

class DownloadTargets : public ::testing::Test {
protected:
    static constexpr auto kStall = 400ms;
    static constexpr auto kLimit = 2000ms;

    QString at(const LoopbackHttpServer &server, const QByteArray &path) const {
        return QString::fromLatin1(server.base() + path);
    }

    // Stands for the helper service: answers everything, so a request that
    // reached it would have succeeded.
    LoopbackHttpServer helper{[](const HttpRequestSeen &) { return HttpReply::ok("stopped"); }};
    FakeRequestHost host;
    FakeSubscriptionSource subscriptions;
    Request request{host, subscriptions, Request::Timings{10s, kStall, kLimit}, helper.port()};
};

TEST_F(DownloadTargets, EachHostileTargetFailsWithinItsLimitAndTheHelperHearsNothing) {
    const QByteArray toHelper = "http://127.0.0.1:" + QByteArray::number(helper.port()) + "/stop";
    const QByteArray toHelperByName = "http://localhost:" + QByteArray::number(helper.port()) + "/stop";
    LoopbackHttpServer peer([&](const HttpRequestSeen &r) {
        if (r.target == "/302") return HttpReply::redirect(toHelper);
        if (r.target == "/302-name") return HttpReply::redirect(toHelperByName);
        if (r.target == "/hop") return HttpReply::redirect("/302");
        if (r.target == "/empty") return HttpReply::ok({});
        if (r.target == "/silence") return HttpReply::hang();
        return HttpReply::withStatus(404);
    });
    // A byte every 100 ms: never a stall, never an end.
    StreamingServer drip([](const std::string &) { return StreamedAnswer{200, 1000, true, 1, 100ms}; });
    struct Case {
        const char *name;
        QString url;
        QString message;  // the start of the failure's text
        std::chrono::milliseconds within;
    };
    const Case cases[] = {
        {"the helper's /stop", QString::fromLatin1(toHelper), kToHelper, 1000ms},
        {"the helper's /stop by name", QString::fromLatin1(toHelperByName), kToHelper, 1000ms},
        {"a 302 to the helper's /stop", at(peer, "/302"), kToHelper, 1000ms},
        {"a 302 to the helper by name", at(peer, "/302-name"), kToHelper, 1000ms},
        {"a hop, then a 302 to the helper", at(peer, "/hop"), kToHelper, 1000ms},
        {"an empty 200", at(peer, "/empty"), Request::emptyDownloadText, 1000ms},
        {"a drip of a byte every 100 ms", QString::fromStdString(drip.base() + "/drip"),
         u"timed out: the download did not end within 2 s"_s, kLimit + 1500ms},
        {"silence", at(peer, "/silence"), u"timed out: the server sent nothing for 400 ms"_s, kStall + 1500ms},
    };
    for (const bool direct : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (direct ? ", subscription entry point" : ", application client"));
            QElapsedTimer t;
            t.start();
            auto task = direct ? request.getFileResponseForUrlDirect(c.url) : request.getFileResponseForUrl(c.url);
            const Result<HttpResponse> got = awaitTask(task);
            ASSERT_TRUE(got.isError());
            EXPECT_EQ(got.message, c.message);
            EXPECT_LT(t.elapsed(), c.within.count());
            EXPECT_TRUE(helper.requests().isEmpty());
        }
}

// A slow server that keeps sending is no stall: a download that moves ends
// when its body is whole.
TEST_F(DownloadTargets, ASlowDownloadThatKeepsMovingArrives) {
    StreamingServer slow([](const std::string &) { return StreamedAnswer{200, 8, true, 1, 100ms}; });
    auto task = request.getFileResponseForUrlDirect(QString::fromStdString(slow.base() + "/slow"));
    const Result<HttpResponse> got = awaitTask(task);
    ASSERT_TRUE(got.isSuccess()) << got.message.toStdString();
    EXPECT_EQ(got->body.size(), 8);
}

}  // namespace
