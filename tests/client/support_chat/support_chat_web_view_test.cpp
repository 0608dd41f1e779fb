// The support chat in a real web view. The warm-up's view is never shown: a
// chat site that answers is loaded into the shared profile and the warm-up
// gives true and leaves no page behind; one that never answers gives false
// once the first load's limit has run out. The page shows the chat once it
// loaded, denies the chat's pleas for a permission, keeps its frame on the
// web, and a chat that never loads shows its spinner for 10 s only; one that
// cannot be reached shows the failure panel.

#include "../web_view/web_view_test_main.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"
#include "support/task_await.h"
#include "views/support_chat/chat_cache_warm_up.h"
#include "views/support_chat/support_chat_services.h"
#include "qml_warning_guard.h"
#include "web_processes.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <atomic>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;

bool waitFor(const std::function<bool()> &done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

ChatWarmUpLimits shortLimits() {
    ChatWarmUpLimits limits;
    limits.firstLoad = std::chrono::milliseconds(3000);
    limits.settle = std::chrono::milliseconds(200);
    return limits;
}

// The warm-up's limits run on the process clock. Here it moves on only by
// slow steps: the first load's limit, an hour away, cannot end a load a busy
// machine is slow to finish.
TEST(ChatWarmUp, AChatSiteThatAnswersIsLoadedOnce) {
    std::atomic<int> pages = 0;
    pelko::testing::LoopbackHttpServer server([&pages](const HttpRequestSeen &request) {
        if (request.target.startsWith("/chat/embed/")) ++pages;
        HttpReply reply = HttpReply::ok("<html><body>chat</body></html>");
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
        return reply;
    });
    const QUrl url(QString::fromLatin1(server.base() + "/chat/embed/?website_id=site"));
    pelko::testing::FakeClock clock;
    ChatWarmUpLimits limits;
    limits.firstLoad = std::chrono::hours(1);
    limits.settle = std::chrono::milliseconds(200);
    auto warming = warmUpChatCache(url, limits);
    // A settle's step every tenth of a second of real time: within the wait's
    // two minutes the clock moves 4 minutes at most.
    QElapsedTimer pace;
    pace.start();
    ASSERT_TRUE(waitFor(
        [&] {
            if (pace.hasExpired(100)) {
                pace.restart();
                clock.advance(limits.settle);
            }
            return warming.isReady();
        },
        120'000));
    EXPECT_TRUE(takeFinished(warming));
    EXPECT_EQ(pages.load(), 1);
    // Its hidden view and page are gone once it ended: the page's renderer
    // process ends with them.
    EXPECT_TRUE(waitFor([] { return pelko::testing::descendantsWith("--type=renderer").isEmpty(); }, 10'000))
        << pelko::testing::descendantsWith("--type=renderer").join(u'\n').toStdString();
}

// On a held clock: the warm-up waits until the clock reaches the first
// load's limit, and gives false then.
TEST(ChatWarmUp, AChatSiteThatNeverAnswersGivesFalseAtTheLimit) {
    pelko::testing::LoopbackHttpServer server([](const HttpRequestSeen &) { return HttpReply::hang(); });
    const QUrl url(QString::fromLatin1(server.base() + "/chat/embed/?website_id=site"));
    pelko::testing::FakeClock clock;
    auto warming = warmUpChatCache(url, shortLimits());
    drainEvents();
    clock.advance(shortLimits().firstLoad - std::chrono::milliseconds(1));
    drainEvents();
    EXPECT_FALSE(warming.isReady()) << "gave up before its limit";
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitFor([&] { return warming.isReady(); }, 60'000)) << "went on past its limit";
    EXPECT_FALSE(takeFinished(warming));
}

QQuickItem *findVisible(QQuickItem *from, const QString &name) {
    if (from->objectName() == name && from->isVisible()) return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = findVisible(child, name)) return found;
    return nullptr;
}

// The chat page over `services`, shown.
std::unique_ptr<QQuickView> showPage(SupportChatServices &services) {
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(u"qrc:/qt/qml"_s);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setInitialProperties({{u"services"_s, QVariant::fromValue(&services)}});
    view->resize(500, 500);
    view->setSource(QUrl(u"qrc:/qt/qml/Pelko/App/SupportChatPage.qml"_s));
    view->show();
    return view;
}

// A chat that asks for the user's position, then tries to leave the web for
// a local file; the title says what it got.
HttpReply chatSite(const HttpRequestSeen &) {
    HttpReply reply = HttpReply::ok(R"(<html><body><script>
        navigator.geolocation.getCurrentPosition(
            function () { document.title = "granted"; },
            function (e) {
                document.title = "denied " + e.code;
                setTimeout(function () { location.href = "file:///etc/hostname"; }, 100);
            });
    </script></body></html>)");
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return reply;
}

TEST(SupportChatPage, TheChatShowsOnceLoadedWithItsPermissionsDeniedAndStaysOnTheWeb) {
    pelko::testing::LoopbackHttpServer server(chatSite);
    SupportChatServices services(QUrl(QString::fromLatin1(server.base() + "/chat/embed/?website_id=site")), nullptr);
    const auto view = showPage(services);
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    QQuickItem *root = view->rootObject();
    EXPECT_NE(findVisible(root, u"supportChatLoading"_s), nullptr) << "the spinner shows while the chat loads";
    ASSERT_TRUE(waitFor([&] { return findVisible(root, u"supportChatWeb"_s) != nullptr; }));
    QQuickItem *web = findVisible(root, u"supportChatWeb"_s);
    ASSERT_TRUE(waitFor([&] { return web->property("title").toString() == u"denied 1"_s; }))
        << web->property("title").toString().toStdString();
    ASSERT_TRUE(waitFor([&] { return findVisible(root, u"supportChatLoading"_s) == nullptr; }));
    // Give the file: move its time; the frame stays on the chat.
    QElapsedTimer settle;
    settle.start();
    waitFor([&] { return settle.elapsed() > 600; });
    EXPECT_TRUE(web->property("url").toUrl().toString().startsWith(u"http://127.0.0.1:"_s))
        << web->property("url").toUrl().toString().toStdString();
    EXPECT_EQ(findVisible(root, u"supportChatFailed"_s), nullptr);
}

TEST(SupportChatPage, AChatThatNeverLoadsShowsItsSpinnerForTenSecondsOnly) {
    pelko::testing::LoopbackHttpServer server([](const HttpRequestSeen &) { return HttpReply::hang(); });
    SupportChatServices services(QUrl(QString::fromLatin1(server.base() + "/chat/embed/?website_id=site")), nullptr);
    QElapsedTimer timer;
    timer.start();
    const auto view = showPage(services);
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    QQuickItem *root = view->rootObject();
    ASSERT_NE(findVisible(root, u"supportChatLoading"_s), nullptr);
    ASSERT_TRUE(waitFor([&] { return findVisible(root, u"supportChatLoading"_s) == nullptr; }, 60'000));
    // A QML timer is a coarse one: it may end up to 5 % early.
    EXPECT_GE(timer.elapsed(), 9400);
    EXPECT_EQ(findVisible(root, u"supportChatFailed"_s), nullptr) << "a slow chat is no failure";
}

// An address on this machine where nothing listens any more.
QByteArray closedBase() {
    pelko::testing::LoopbackHttpServer server([](const HttpRequestSeen &) { return HttpReply::withStatus(404); });
    return server.base();
}

TEST(SupportChatPage, AChatSiteThatCannotBeReachedShowsThePanelNotTheEnginesErrorPage) {
    SupportChatServices services(QUrl(QString::fromLatin1(closedBase() + "/chat/embed/?website_id=site")), nullptr);
    const auto view = showPage(services);
    ASSERT_EQ(view->status(), QQuickView::Ready) << view->errors().value(0).toString().toStdString();
    QQuickItem *root = view->rootObject();
    ASSERT_TRUE(waitFor([&] { return findVisible(root, u"supportChatFailed"_s) != nullptr; }, 8000))
        << "the failure waits for no spinner timeout";
    EXPECT_EQ(findVisible(root, u"supportChatWeb"_s), nullptr);
    EXPECT_EQ(findVisible(root, u"supportChatLoading"_s), nullptr);
    EXPECT_NE(findVisible(root, u"supportChatOpenInBrowserFailed"_s), nullptr);
}

}  // namespace

int main(int argc, char **argv) {
    return runWebViewTests(argc, argv, WebViewTestRenderer::program, [] { pelko::testing::failOnQmlWarnings(); });
}
