// The support chat's warm-up as the client runs it, with the real program as
// its child: the chat is loaded in the child, the client itself never loads
// the web engine, and nothing of the child is left once it ends. A child
// that hangs is stopped at its limit, and the client opening the shared
// profile ends a child that holds it.

#include "../web_view/web_view_test_main.h"
#include "platform/web_view/web_view_profile.h"
#include "support/loopback_http_server.h"
#include "support/tree_path.h"
#include "views/support_chat/chat_warm_up_process.h"
#include "web_processes.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

using pelko::testing::descendantsWith;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;

ChatWarmUpChild child(std::chrono::milliseconds firstLoad,
                      std::chrono::milliseconds margin = std::chrono::seconds(15)) {
    ChatWarmUpChild c;
    c.program = QString::fromStdString(pelko::testing::treePath(PELKO_CLIENT));
    c.limits.firstLoad = firstLoad;
    c.limits.settle = std::chrono::milliseconds(200);
    c.margin = margin;
    return c;
}

bool webEngineInThisProcess() {
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The engine's helpers notice their browser's end on their own, a moment later.
bool noneLeftWithin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!descendantsWith("QtWebEngineProcess").isEmpty() || !descendantsWith(chatWarmUpArgument).isEmpty()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

HttpReply chatPage() {
    HttpReply reply = HttpReply::ok("<html><body>chat</body></html>");
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return reply;
}

TEST(ChatWarmUpApart, TheChildLoadsTheChatAndLeavesNothingBehind) {
    std::atomic<int> pages = 0;
    pelko::testing::LoopbackHttpServer server([&pages](const HttpRequestSeen &request) {
        if (request.target.startsWith("/chat/embed/")) ++pages;
        return chatPage();
    });
    const QUrl url(QString::fromLatin1(server.base() + "/chat/embed/?website_id=site"));
    EXPECT_TRUE(QCoro::waitFor(warmUpChatCacheApart(url, child(std::chrono::seconds(20)))));
    EXPECT_EQ(pages.load(), 1);
    EXPECT_FALSE(WebViewProfile::made());
    EXPECT_FALSE(webEngineInThisProcess());
    EXPECT_TRUE(noneLeftWithin(10'000)) << descendantsWith("").join(u'\n').toStdString();
}

// The child is the program itself, which anyone may start with any address:
// it loads only what the chat view would, and refuses the rest before any
// web engine starts.
TEST(ChatWarmUpApart, TheChildRefusesAnAddressTheChatViewWouldNotLoad) {
    for (const QString &address :
         {u"file:///etc/hostname"_s, u"data:text/html,<b>hi</b>"_s, u"http://example.com/chat/embed/"_s}) {
        SCOPED_TRACE(address.toStdString());
        const ChatWarmUpOutcome outcome =
            QCoro::waitFor(loadChatInChild(QUrl(address), child(std::chrono::seconds(20))));
        EXPECT_EQ(outcome.kind, ChatWarmUpOutcome::Kind::failed);
        EXPECT_TRUE(outcome.failure.endsWith(u"the chat view does not load this address"_s))
            << outcome.failure.toStdString();
        EXPECT_TRUE(noneLeftWithin(10'000));
    }
}

TEST(ChatWarmUpApart, AChildWhosePageNeverLoadsGivesItsReason) {
    pelko::testing::LoopbackHttpServer server([](const HttpRequestSeen &) { return HttpReply::hang(); });
    const QUrl url(QString::fromLatin1(server.base() + "/chat/embed/?website_id=site"));
    const ChatWarmUpOutcome outcome = QCoro::waitFor(loadChatInChild(url, child(std::chrono::seconds(1))));
    EXPECT_EQ(outcome.kind, ChatWarmUpOutcome::Kind::failed);
    EXPECT_EQ(outcome.failure, u"no page load finished within 1 s"_s);
    EXPECT_TRUE(noneLeftWithin(10'000));
}

TEST(ChatWarmUpApart, AChildPastItsLimitIsStopped) {
    pelko::testing::LoopbackHttpServer server([](const HttpRequestSeen &) { return HttpReply::hang(); });
    const QUrl url(QString::fromLatin1(server.base() + "/chat/embed/?website_id=site"));
    // A child that never ends by itself; the client gives it 1.2 s and the margin.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(u"stalls"_s);
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 60\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ChatWarmUpChild hanging = child(std::chrono::seconds(1), std::chrono::seconds(2));
    hanging.program = program;
    const ChatWarmUpOutcome outcome = QCoro::waitFor(loadChatInChild(url, hanging));
    EXPECT_EQ(outcome.kind, ChatWarmUpOutcome::Kind::failed);
    EXPECT_TRUE(outcome.failure.startsWith(u"the warm-up process did not end within"_s))
        << outcome.failure.toStdString();
    EXPECT_TRUE(descendantsWith("sleep 60").isEmpty());
}

// Last: it loads the web engine into this process.
TEST(ChatWarmUpApart, TheClientOpeningTheProfileEndsTheChildThatHoldsIt) {
    std::atomic<int> asked = 0;
    pelko::testing::LoopbackHttpServer server([&asked](const HttpRequestSeen &) {
        ++asked;
        return HttpReply::hang();
    });
    const QUrl url(QString::fromLatin1(server.base() + "/chat/embed/?website_id=site"));
    QQmlEngine engine;
    // Once the child has the chat's page on its way, a page of the client
    // asks for the profile.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (asked.load() == 0) return;
        poll.stop();
        EXPECT_NE(WebViewProfile::shared(engine), nullptr);
    });
    poll.start(50);
    const ChatWarmUpOutcome outcome = QCoro::waitFor(loadChatInChild(url, child(std::chrono::seconds(30))));
    EXPECT_GT(asked.load(), 0);
    EXPECT_EQ(outcome.kind, ChatWarmUpOutcome::Kind::failed);
    EXPECT_TRUE(outcome.failure.contains(u"ended early"_s)) << outcome.failure.toStdString();
}

}  // namespace

int main(int argc, char **argv) { return runWebViewTests(argc, argv, WebViewTestRenderer::untouched); }
