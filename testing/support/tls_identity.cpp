/*
 * Turns PEM text from the test PKI into Qt's TLS types for a loopback server.
 * makeLoopbackTlsIdentity returns the server's configuration with the CA certificate, which goes
 * to trustTestCa so that clients accept that server.
 */
#include "support/tls_identity.h"

#include "../gateway/test_ca.h"

#include <QSslKey>

#include <string>
#include <vector>

namespace pelko::testing {

TlsIdentity makeLoopbackTlsIdentity(const QStringList &names) {
    std::vector<std::string> dns{"localhost"};
    for (const QString &n : names) dns.push_back(n.toStdString());
    const standin::TestPki pki = standin::makeTestPki(dns, {"127.0.0.1"});
    TlsIdentity out;
    out.ca = QSslCertificate(QByteArray::fromStdString(pki.caPem), QSsl::Pem);
    out.server = QSslConfiguration::defaultConfiguration();
    out.server.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(pki.server.certPem), QSsl::Pem));
    // The constructor must be told the algorithm, so this reads only an EC key.
    out.server.setPrivateKey(QSslKey(QByteArray::fromStdString(pki.server.keyPem), QSsl::Ec, QSsl::Pem));
    // The server requests no certificate from its clients.
    out.server.setPeerVerifyMode(QSslSocket::VerifyNone);
    return out;
}

void trustTestCa(const QSslCertificate &ca) {
    // This is a copy, so the added CA counts only once it is set back; authorities already there
    // are kept.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(ca);
    QSslConfiguration::setDefaultConfiguration(config);
}

}  // namespace pelko::testing
