/*
 * Runs a TLS server on the loopback with a certificate made on the spot, and checks that three
 * request paths refuse it before any HTTP data is sent. The server counts the reads that bring
 * decrypted data, so a count of zero shows that the client stopped in the handshake. Then the
 * certificate is added to the default TLS configuration and the same server is asked again, which
 * must succeed. The openssl command line tool has to be on the path.
 */
#include "support/task_await.h"

#include "common/request/request.h"
#include "support/request_fakes.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A server certificate that no trust store knows, made for this run.
bool makeSelfSigned(const QString &dir) {
    QProcess openssl;
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"1"_s,
                                 u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s,
                                 u"-keyout"_s, dir + u"/key.pem"_s, u"-out"_s, dir + u"/cert.pem"_s});
    // A tool that cannot be started also ends here as false, since waitForFinished then has
    // nothing to wait for.
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}

}  // namespace

TEST(RequestTls, UntrustedCertificateIsRefusedByEveryClient) {
    QTemporaryDir dir;
    ASSERT_TRUE(makeSelfSigned(dir.path()));
    QFile certFile(dir.path() + u"/cert.pem"_s), keyFile(dir.path() + u"/key.pem"_s);
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certFile.readAll()));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(config);
    // Port 0 lets the system pick a free port; the URL below asks the server which one it got.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [&requests, s] {
                s->readAll();
                ++requests;
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            });
        }
    });

    FakeRequestHost host;
    FakeSubscriptionSource subscriptions;
    Request request(host, subscriptions);
    const QString url = u"https://127.0.0.1:%1/sub"_s.arg(server.serverPort());
    auto viaApp = request.getFileResponseForUrl(url);
    const auto a = awaitTask(viaApp);
    EXPECT_TRUE(a.isError());
    EXPECT_NE(a.message, u"Unknown network error"_s);  // the stack's own TLS error passes on
    auto viaDirect = request.getFileResponseForUrlDirect(url);
    EXPECT_TRUE(awaitTask(viaDirect).isError());
    auto viaDefault = request.client.get(QUrl(url));
    EXPECT_FALSE(awaitTask(viaDefault).ok());
    EXPECT_EQ(requests, 0);

    // The same server is reached once its certificate is trusted: the refusal
    // above was the verification, not a broken server.
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(config.localCertificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    Request trustingRequest(host, subscriptions);
    auto trusted = trustingRequest.getFileResponseForUrl(url);
    const auto t = awaitTask(trusted);
    // Put back before the ASSERT below: a failing ASSERT returns from the test at once and would
    // leave the certificate trusted for later tests.
    QSslConfiguration::setDefaultConfiguration(saved);
    ASSERT_TRUE(t.isSuccess()) << t.message.toStdString();
    EXPECT_EQ(t->body, "ok");
    EXPECT_EQ(requests, 1);
}
