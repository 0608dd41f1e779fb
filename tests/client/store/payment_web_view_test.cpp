// The payment page's embedded web view, for real, on a loopback payment site:
// the site reaches the window, its return to an order page asks the panel,
// its pleas for a permission are denied, and its tries to leave the web for a
// local file or another program are refused.

#include "../web_view/web_view_test_main.h"
#include "common/store_purchase/payment_watch.h"
#include "support/fake_clock.h"
#include "support/loopback_http_server.h"
#include "views/store/payment_page_model.h"
#include "qml_warning_guard.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QImage>
#include <QOpenGLContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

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

// The payment pane `file` (of the app's module) over `model`, shown at 400 by 400.
::testing::AssertionResult showPayment(QQuickView &view, PaymentPageModel &model, const QString &file) {
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{u"model"_s, QVariant::fromValue(&model)}});
    view.resize(400, 400);
    view.setSource(QUrl(u"qrc:/qt/qml/Pelko/App/"_s + file + u".qml"_s));
    if (view.status() != QQuickView::Ready)
        return ::testing::AssertionFailure() << view.errors().value(0).toString().toStdString();
    view.show();
    return ::testing::AssertionSuccess();
}

// The site: the payment page tries a local file, a custom scheme and plain
// http on another host, then returns to an order page, which asks for the user's position (left
// unanswered, the plea would leave the title as it is).
HttpReply site(const HttpRequestSeen &request) {
    HttpReply reply = HttpReply::ok(request.target.startsWith("/order/") ? R"(<html><body><script>
        navigator.geolocation.getCurrentPosition(
            function () { document.title = "granted"; },
            function (e) { document.title = "denied " + e.code; });
    </script></body></html>)"
                                                                         : R"(<html><body><script>
        setTimeout(function () { location.href = "file:///etc/hostname"; }, 100);
        setTimeout(function () { location.href = "pelkotest://open"; }, 300);
        setTimeout(function () { location.href = "http://pay.example.test/collect"; }, 450);
        setTimeout(function () { location.href = "/order/1"; }, 600);
    </script></body></html>)");
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return reply;
}

// The payment site's first frame reaches the window. The test program runs
// twice: with the renderer the program picks here (software, no graphics
// card) and with OpenGL over the processor's rasteriser, where the view's
// frames come through the context it shares with the window.
TEST(PaymentWebView, TheSiteIsDrawnInTheWindow) {
    constexpr QRgb siteColour = qRgb(0x1e, 0x88, 0xe5);
    pelko::testing::LoopbackHttpServer server([](const HttpRequestSeen &) {
        HttpReply reply = HttpReply::ok("<html><body style=\"margin:0;background:#1e88e5\"></body></html>");
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
        return reply;
    });
    pelko::testing::FakeClock clock;
    OrderCheck check = [](QString) -> QCoro::Task<GwOutcome<Json>> {
        co_return GwOutcome<Json>::success(Json{{"success", true}, {"data", {{"status", 0}}}});
    };
    ShopCheckout checkout;
    checkout.paymentUrl = QString::fromLatin1(server.base() + "/pay");
    checkout.state = u"pending"_s;
    PaymentPageModel model({u"T1"_s, checkout}, check, clock);

    QQuickView view;
    ASSERT_TRUE(showPayment(view, model, u"PaymentWebEngine"_s));
    QRgb seen = 0;
    EXPECT_TRUE(waitFor([&] {
        const QImage frame = view.grabWindow();
        seen = frame.isNull() ? 0 : frame.pixel(frame.width() / 2, frame.height() / 2);
        return seen == siteColour;
    })) << "the window's centre stayed "
        << std::hex << seen;

    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr) << "the web engine needs one either way";
    if (view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        // Software all the way: the context the engine reads was never made.
        EXPECT_FALSE(shared->isValid());
    } else {
        // The view's frames can come through the context it shares with the window.
        EXPECT_TRUE(shared->isValid());
    }
}

TEST(PaymentWebView, AReturnToAnOrderPageChecksAndNothingLeavesTheWeb) {
    pelko::testing::LoopbackHttpServer server(site);
    pelko::testing::FakeClock clock;
    int checks = 0;
    OrderCheck check = [&checks](QString) -> QCoro::Task<GwOutcome<Json>> {
        ++checks;
        co_return GwOutcome<Json>::success(Json{{"success", true}, {"data", {{"status", 0}}}});
    };
    ShopCheckout checkout;
    checkout.paymentUrl = QString::fromLatin1(server.base() + "/pay");
    checkout.state = u"pending"_s;
    PaymentPageModel model({u"T1"_s, checkout}, check, clock);

    QQuickView view;
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setInitialProperties({{u"model"_s, QVariant::fromValue(&model)}});
    view.resize(400, 400);
    view.setSource(QUrl(u"qrc:/qt/qml/Pelko/App/PaymentWebEngine.qml"_s));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    QQuickItem *web = view.rootObject();
    QStringList urls;
    auto record = [&] {
        const QString url = web->property("url").toUrl().toString();
        if (urls.isEmpty() || urls.last() != url) urls << url;
    };

    ASSERT_TRUE(waitFor([&] {
        record();
        return checks > 0;
    })) << urls.join(u' ').toStdString();
    EXPECT_TRUE(urls.last().endsWith(u"/order/1"_s)) << urls.join(u' ').toStdString();
    for (const QString &url : urls) EXPECT_TRUE(url.startsWith(u"http://127.0.0.1:"_s)) << url.toStdString();
    ASSERT_TRUE(waitFor([&] { return web->property("title").toString() == u"denied 1"_s; }))
        << web->property("title").toString().toStdString();
}

QQuickItem *findVisible(QQuickItem *from, const QString &name) {
    if (from->objectName() == name && from->isVisible()) return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *found = findVisible(child, name)) return found;
    return nullptr;
}

TEST(PaymentWebView, ASiteThatCannotBeReachedShowsThePanelNotTheEnginesErrorPage) {
    QByteArray closed;
    {
        pelko::testing::LoopbackHttpServer gone([](const HttpRequestSeen &) { return HttpReply::withStatus(404); });
        closed = gone.base();
    }
    pelko::testing::FakeClock clock;
    OrderCheck check = [](QString) -> QCoro::Task<GwOutcome<Json>> {
        co_return GwOutcome<Json>::success(Json{{"success", true}, {"data", {{"status", 0}}}});
    };
    ShopCheckout checkout;
    checkout.paymentUrl = QString::fromLatin1(closed + "/pay");
    checkout.state = u"pending"_s;
    PaymentPageModel model({u"T1"_s, checkout}, check, clock);

    QQuickView view;
    ASSERT_TRUE(showPayment(view, model, u"PaymentWebView"_s));
    QQuickItem *root = view.rootObject();
    ASSERT_TRUE(waitFor([&] { return findVisible(root, u"webFailed"_s) != nullptr; }, 8000))
        << "the failure waits for no spinner timeout";
    EXPECT_EQ(findVisible(root, u"paymentWeb"_s), nullptr);
    EXPECT_EQ(findVisible(root, u"webLoading"_s), nullptr);
    EXPECT_NE(findVisible(root, u"openInBrowserFailed"_s), nullptr);
}

// The site fails while the keyboard is in it: hiding the view must not leave
// the keyboard on the hidden view, so the panel's button takes it. (A bare
// socket that hangs up late: the address must be https for the button to be
// usable, and the loopback server's own TLS would fail at once.)
TEST(PaymentWebView, ASiteThatFailsWithTheKeyboardInItHandsTheKeyboardToThePanel) {
    QTcpServer late;
    ASSERT_TRUE(late.listen(QHostAddress::LocalHost));
    QObject::connect(&late, &QTcpServer::newConnection, &late, [&late] {
        while (QTcpSocket *socket = late.nextPendingConnection())
            QTimer::singleShot(1500, socket, [socket] { socket->abort(); });
    });
    pelko::testing::FakeClock clock;
    OrderCheck check = [](QString) -> QCoro::Task<GwOutcome<Json>> {
        co_return GwOutcome<Json>::success(Json{{"success", true}, {"data", {{"status", 0}}}});
    };
    ShopCheckout checkout;
    checkout.paymentUrl = u"https://127.0.0.1:%1/pay"_s.arg(late.serverPort());
    checkout.state = u"pending"_s;
    PaymentPageModel model({u"T1"_s, checkout}, check, clock);

    QQuickView view;
    ASSERT_TRUE(showPayment(view, model, u"PaymentWebView"_s));
    QQuickItem *root = view.rootObject();
    QQuickItem *web = nullptr;
    ASSERT_TRUE(waitFor([&] { return (web = findVisible(root, u"paymentWeb"_s)) != nullptr; }, 8000));
    web->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(web->isAncestorOf(view.activeFocusItem()) || view.activeFocusItem() == web);
    ASSERT_EQ(findVisible(root, u"webFailed"_s), nullptr) << "the site failed before the keyboard was in it";

    ASSERT_TRUE(waitFor([&] { return findVisible(root, u"webFailed"_s) != nullptr; }, 8000));
    QQuickItem *button = findVisible(root, u"openInBrowserFailed"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(view.activeFocusItem(), button)
        << "the keyboard is on "
        << (view.activeFocusItem() ? view.activeFocusItem()->metaObject()->className() : "nothing");
    EXPECT_TRUE(button->property("visualFocus").toBool()) << "its ring shows";
}

}  // namespace

int main(int argc, char **argv) {
    return runWebViewTests(argc, argv, WebViewTestRenderer::program, [] { pelko::testing::failOnQmlWarnings(); });
}
