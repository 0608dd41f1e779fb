#include "support/loopback_http_server.h"
#include "support/task_await.h"

#include "common/request/http_overrides.h"
#include "common/request/request.h"
#include "support/request_fakes.h"

#include <QNetworkProxyFactory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::HttpReply;
using pelko::testing::HttpRequestSeen;
using pelko::testing::LoopbackHttpServer;

namespace {

const QString kNotFoundText = u"Network exception, please check your connection and try again"_s;
const QString kUnknownText = u"Unknown network error"_s;

class RequestTest : public ::testing::Test {
protected:
    QString url(const QByteArray &path) const { return QString::fromLatin1(server.base() + path); }

    FakeRequestHost host;
    FakeSubscriptionSource subscriptions;
    std::function<HttpReply(const HttpRequestSeen &)> handler = [](const HttpRequestSeen &) {
        return HttpReply::ok("body");
    };
    LoopbackHttpServer server{[this](const HttpRequestSeen &r) { return handler(r); }};
    Request request{host, subscriptions};
};

// A proxy that records what it is asked and answers plain requests itself.
struct RecordingProxy {
    LoopbackHttpServer http{[](const HttpRequestSeen &r) {
        if (r.method == "CONNECT") return HttpReply::drop();
        return HttpReply::ok("via proxy");
    }};
};

// /r/N redirects to /r/N-1; /r/0 is the end of the chain.
HttpReply redirectChain(const HttpRequestSeen &r) {
    if (!r.target.startsWith("/r/")) return HttpReply::withStatus(404);
    const int n = r.target.mid(3).toInt();
    if (n == 0) return HttpReply::ok("end of chain");
    return HttpReply::redirect("/r/" + QByteArray::number(n - 1));
}

}  // namespace

TEST_F(RequestTest, FollowsFiveRedirectsAndFailsOnTheSixth) {
    handler = redirectChain;
    // The network stack now and then asks for a step again on a fresh
    // connection, even after later steps: a run's chain is read as the order
    // in which each step was first asked for.
    const auto chainFrom = [this](qsizetype first) {
        QList<QByteArray> steps;
        const auto seen = server.requests();
        for (qsizetype i = first; i < seen.size(); ++i)
            if (!steps.contains(seen[i].target)) steps.append(seen[i].target);
        return steps;
    };
    auto five = request.getFileResponseForUrl(url("/r/5"));
    const auto ok = awaitTask(five);
    ASSERT_TRUE(ok.isSuccess()) << ok.message.toStdString();
    EXPECT_EQ(ok->body, "end of chain");
    EXPECT_EQ(ok->statusCode, 200);
    EXPECT_EQ(chainFrom(0), (QList<QByteArray>{"/r/5", "/r/4", "/r/3", "/r/2", "/r/1", "/r/0"}));

    const qsizetype before = server.requests().size();
    auto six = request.getFileResponseForUrl(url("/r/6"));
    const auto failed = awaitTask(six);
    ASSERT_TRUE(failed.isError());
    // The network stack's own error passes on, not one of the generic texts.
    EXPECT_FALSE(failed.message.isEmpty());
    EXPECT_NE(failed.message, kNotFoundText);
    EXPECT_NE(failed.message, kUnknownText);
    // /r/6../r/1 followed, then the stack gave up before /r/0.
    EXPECT_EQ(chainFrom(before), (QList<QByteArray>{"/r/6", "/r/5", "/r/4", "/r/3", "/r/2", "/r/1"}));
}

TEST_F(RequestTest, StatusAndErrorMapping) {
    handler = [](const HttpRequestSeen &r) {
        if (r.target == "/missing") return HttpReply::withStatus(404, "nope");
        if (r.target == "/broken") return HttpReply::withStatus(500);
        HttpReply reply = HttpReply::ok("proxies: []");
        reply.headers = {{"Subscription-Userinfo", "upload=1; download=2"},
                         {"Content-Disposition", "attachment; filename=work.yaml"}};
        return reply;
    };
    auto good = request.getFileResponseForUrl(url("/sub?token=s3cret"));
    const auto ok = awaitTask(good);
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok->body, "proxies: []");
    EXPECT_EQ(ok->header(u"subscription-userinfo"_s), u"upload=1; download=2"_s);
    EXPECT_EQ(ok->header(u"Content-Disposition"_s), u"attachment; filename=work.yaml"_s);

    for (const char *path : {"/missing", "/broken"}) {
        for (bool direct : {false, true}) {
            auto task =
                direct ? request.getFileResponseForUrlDirect(url(path)) : request.getFileResponseForUrl(url(path));
            const auto r = awaitTask(task);
            EXPECT_EQ(r.message, kNotFoundText) << path << " direct=" << direct;
        }
    }

    // A refused connection passes the stack's error on, without the query.
    const quint16 closedPort = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }();
    auto refused = request.getFileResponseForUrl(u"http://127.0.0.1:%1/sub?token=s3cret"_s.arg(closedPort));
    const auto r = awaitTask(refused);
    ASSERT_TRUE(r.isError());
    EXPECT_NE(r.message, kUnknownText);
    EXPECT_NE(r.message, kNotFoundText);
    EXPECT_FALSE(r.message.contains(u"s3cret"_s));
}

TEST_F(RequestTest, OnlyWebAddressesAreFetched) {
    for (const QString &address :
         {u"file:///etc/hostname"_s, u"qrc:/anything"_s, u"data:text/plain,hi"_s, u"not a url"_s}) {
        auto a = request.getFileResponseForUrl(address);
        EXPECT_EQ(awaitTask(a).message, kUnknownText) << address.toStdString();
        auto b = request.getFileResponseForUrlDirect(address);
        EXPECT_EQ(awaitTask(b).message, kUnknownText) << address.toStdString();
    }
}

TEST_F(RequestTest, UserAgentsOfTheThreeClients) {
    struct Row {
        const char *name;
        bool attached;
        std::function<QCoro::Task<Result<HttpResponse>>(Request &, QString)> call;
        QString expected;
    };
    const Row rows[] = {
        {"application client, detached", false, [](Request &r, QString u) { return r.getFileResponseForUrl(u); },
         host.app},
        {"application client, attached", true, [](Request &r, QString u) { return r.getFileResponseForUrl(u); },
         host.app},
        {"direct entry point, detached: the package's", false,
         [](Request &r, QString u) { return r.getFileResponseForUrlDirect(u); }, host.package},
        {"direct entry point, attached: the settings'", true,
         [](Request &r, QString u) { return r.getFileResponseForUrlDirect(u); }, host.app},
    };
    for (const Row &row : rows) {
        host.isAttached = row.attached;
        auto task = row.call(request, url("/ua"));
        ASSERT_TRUE(awaitTask(task).isSuccess()) << row.name;
        EXPECT_EQ(server.requests().last().headers.value("user-agent"), row.expected.toUtf8()) << row.name;
    }

    // The application User-Agent is read for every request.
    host.app = u"Changed/3"_s;
    auto again = request.getFileResponseForUrl(url("/ua"));
    awaitTask(again);
    EXPECT_EQ(server.requests().last().headers.value("user-agent"), "Changed/3");

    for (HttpClient *c : {&request.client, &request.directClient}) {
        auto t = c->get(QUrl(url("/ua")));
        ASSERT_TRUE(awaitTask(t).ok());
        EXPECT_EQ(server.requests().last().headers.value("user-agent"), Request::browserUserAgent.toUtf8());
    }
}

TEST_F(RequestTest, ProxyRuleTable) {
    TarnvelHttpOverrides rule(host);
    host.mixedPort = 7890;
    struct Row {
        const char *url;
        bool attached;
        bool started;
        bool proxied;
    };
    const Row rows[] = {
        {.url = "https://sub.example.org/a", .attached = false, .started = false, .proxied = false},
        // Not attached: always direct.
        {.url = "https://sub.example.org/a", .attached = false, .started = true, .proxied = false},
        // Stopped.
        {.url = "https://sub.example.org/a", .attached = true, .started = false, .proxied = false},
        {.url = "https://sub.example.org/a", .attached = true, .started = true, .proxied = true},
        {.url = "http://127.0.0.1:9090/x", .attached = true, .started = true, .proxied = false},
        {.url = "http://localhost:9090/x", .attached = true, .started = true, .proxied = false},
        {.url = "http://[::1]:9090/x", .attached = true, .started = true, .proxied = false},
    };
    for (const Row &row : rows) {
        host.isAttached = row.attached;
        host.isStarted = row.started;
        const QNetworkProxy p = rule.handleFindProxy(QUrl(QString::fromLatin1(row.url)));
        if (row.proxied) {
            EXPECT_EQ(p.type(), QNetworkProxy::HttpProxy) << row.url;
            EXPECT_EQ(p.port(), 7890);
            EXPECT_EQ(p.hostName(), u"127.0.0.1"_s);
        } else {
            EXPECT_EQ(p.type(), QNetworkProxy::NoProxy) << row.url << row.attached << row.started;
        }
    }
}

TEST_F(RequestTest, ProxiedClientsGoThroughTheMixedPortWhileStarted) {
    RecordingProxy proxy;
    host.mixedPort = proxy.http.port();
    host.isAttached = true;
    host.isStarted = true;

    // Plain HTTP reaches the proxy as an absolute address with the client's User-Agent.
    auto viaApp = request.getFileResponseForUrl(u"http://origin.invalid/profile.yaml"_s);
    const auto a = awaitTask(viaApp);
    ASSERT_TRUE(a.isSuccess()) << a.message.toStdString();
    EXPECT_EQ(a->body, "via proxy");
    ASSERT_EQ(proxy.http.requests().size(), 1);
    EXPECT_EQ(proxy.http.requests()[0].target, "http://origin.invalid/profile.yaml");
    EXPECT_EQ(proxy.http.requests()[0].headers.value("user-agent"), host.app.toUtf8());

    // HTTPS is tunnelled with CONNECT.
    GetOptions limited;
    limited.limit = 10s;
    auto viaDefault = request.client.get(QUrl(u"https://origin.invalid/ip"_s), limited);
    EXPECT_FALSE(awaitTask(viaDefault).ok());
    // The network stack retries a tunnel the proxy dropped; every try is a CONNECT.
    const qsizetype afterTunnel = proxy.http.requests().size();
    ASSERT_GE(afterTunnel, 2);
    for (qsizetype i = 1; i < afterTunnel; ++i) {
        EXPECT_EQ(proxy.http.requests()[i].method, "CONNECT");
        EXPECT_EQ(proxy.http.requests()[i].target, "origin.invalid:443");
    }

    // Loopback stays direct even while started.
    auto local = request.getFileResponseForUrl(url("/local"));
    ASSERT_TRUE(awaitTask(local).isSuccess());
    EXPECT_EQ(proxy.http.requests().size(), afterTunnel);

    // Stopping the proxy applies to the next connection.
    host.isStarted = false;
    auto stopped = request.client.get(QUrl(url("/after-stop")));
    ASSERT_TRUE(awaitTask(stopped).ok());
    EXPECT_EQ(proxy.http.requests().size(), afterTunnel);
    EXPECT_EQ(server.requests().last().target, "/after-stop");
}

TEST_F(RequestTest, DirectClientIgnoresEvenAnApplicationWideProxy) {
    RecordingProxy proxy;
    // The application-wide factory sends everything, loopback included, to the proxy.
    struct Everything : QNetworkProxyFactory {
        quint16 port;
        explicit Everything(quint16 p) : port(p) {}
        QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &) override {
            return {QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, port)};
        }
    };
    QNetworkProxyFactory::setApplicationProxyFactory(new Everything(proxy.http.port()));
    auto task = request.getFileResponseForUrlDirect(url("/direct"));
    const auto r = awaitTask(task);
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r->body, "body");
    EXPECT_TRUE(proxy.http.requests().isEmpty());
}

TEST_F(RequestTest, GatewayPseudoAddressIsServedByTheGatewayClient) {
    auto &calls = subscriptions.calls;
    auto &answer = subscriptions.answer;
    answer = SubscriptionResult{u"upload=1; download=2; total=3; expire=4"_s, u"proxies:\n- é"_s, std::nullopt};
    // The funnel is only handed on; any address stands for one here.
    auto *funnel = reinterpret_cast<SubscriptionFunnelSink *>(&calls);
    auto withInfo = request.getFileResponseForUrlDirect(u"gateway://subscription"_s, true, funnel);
    const auto a = awaitTask(withInfo);
    ASSERT_TRUE(a.isSuccess());
    EXPECT_EQ(a->statusCode, 200);
    EXPECT_EQ(a->body, u"proxies:\n- é"_s.toUtf8());
    EXPECT_EQ(a->headers.size(), 1);
    EXPECT_EQ(a->header(u"subscription-userinfo"_s), u"upload=1; download=2; total=3; expire=4"_s);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].force);
    EXPECT_EQ(calls[0].funnel, funnel);

    answer = SubscriptionResult{std::nullopt, u"proxies: []"_s, std::nullopt};
    auto without = request.getFileResponseForUrlDirect(u"gateway://subscription"_s);
    const auto b = awaitTask(without);
    ASSERT_TRUE(b.isSuccess());
    EXPECT_TRUE(b->headers.isEmpty());
    EXPECT_FALSE(calls[1].force);
    EXPECT_EQ(calls[1].funnel, nullptr);

    answer = GwError::subscriptionUnavailable(u"no session"_s);
    auto failing = request.getFileResponseForUrlDirect(u"gateway://subscription"_s);
    EXPECT_EQ(awaitTask(failing).message, u"no session"_s);

    // The cached copy served after a failed fetch: an automatic download
    // takes it; one that asked for a fresh copy gets the failure.
    answer = SubscriptionResult{std::nullopt, u"proxies: []"_s, GwError::unreachable(u"no gateway answered"_s, {})};
    auto automatic = request.getFileResponseForUrlDirect(u"gateway://subscription"_s);
    const auto c = awaitTask(automatic);
    ASSERT_TRUE(c.isSuccess());
    EXPECT_EQ(c->body, "proxies: []");
    auto forced = request.getFileResponseForUrlDirect(u"gateway://subscription"_s, true);
    const auto d = awaitTask(forced);
    ASSERT_FALSE(d.isSuccess());
    EXPECT_EQ(d.message, u"no gateway answered"_s);

    // Anything else goes over the network; the gateway is not asked.
    auto plain = request.getFileResponseForUrlDirect(url("/gateway://not-a-prefix"));
    ASSERT_TRUE(awaitTask(plain).isSuccess());
    EXPECT_EQ(calls.size(), 5);
    EXPECT_EQ(server.requests().size(), 1);
}
