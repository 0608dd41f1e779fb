#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Loopback TLS listeners sharing one port, one per address, with a test CA:
// a live address answers its handshake after a chosen delay and serves fixed
// files over HTTPS; a silent one accepts TCP and never answers TLS; a
// blackholed one never completes a TCP connect.
class TlsListeners {
public:
    // The leaf certificate covers the names and every address added later
    // must be among `ips`.
    TlsListeners(const std::vector<std::string> &dnsNames, const std::vector<std::string> &ips);
    ~TlsListeners();

    bool addLive(const QString &ip, std::chrono::milliseconds handshakeDelay = {});
    bool addSilent(const QString &ip);
    bool addBlackhole(const QString &ip);
    // GET <path> answers 200 with the body on every live address.
    void serve(const QString &path, const QByteArray &body) { _files[path] = body; }

    [[nodiscard]] int port() const { return _port; }
    [[nodiscard]] QList<QSslCertificate> ca() const { return _ca; }
    [[nodiscard]] int handshakes() const { return _handshakes; }
    [[nodiscard]] QString error() const { return _error; }

private:
    class Server;
    bool bindPort(const QString &ip, int &fd);

    QList<QSslCertificate> _ca;
    QSslCertificate _cert;
    QSslKey _key;
    int _port = 0;
    int _handshakes = 0;
    QString _error;
    std::map<QString, QByteArray> _files;
    std::vector<std::unique_ptr<QTcpServer>> _servers;
    std::vector<int> _fds;
};
