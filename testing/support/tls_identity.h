#pragma once

// A certificate authority made for this test run and a loopback server
// certificate it signed (127.0.0.1, localhost and the given names), as the Qt
// configurations of the two ends: the server's, and the CA that a client
// trusts (trustTestCa adds it to the process's default configuration).

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>

namespace pelko::testing {

struct TlsIdentity {
    QSslConfiguration server;
    QSslCertificate ca;
};

[[nodiscard]] TlsIdentity makeLoopbackTlsIdentity(const QStringList &names = {});
// Every TLS client of the process that uses the default configuration trusts the CA.
void trustTestCa(const QSslCertificate &ca);

}  // namespace pelko::testing
