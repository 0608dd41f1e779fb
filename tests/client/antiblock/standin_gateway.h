#pragma once

#include "support/child_process.h"
#include "support/temp_home.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// Starts the stand-in gateway program on loopback addresses for one test and
// talks to its admin interface (plain HTTP, blocking: the admin calls are test
// steps, not the code under test).
class StandInGateway {
public:
    // `config` holds "addresses", "doh", "users" and the like; "dir", the app
    // secret and the rescue labels are filled in.
    explicit StandInGateway(nlohmann::json config);
    ~StandInGateway();

    [[nodiscard]] bool ok() const { return _ok; }
    [[nodiscard]] const std::string &error() const { return _error; }
    [[nodiscard]] int port() const { return _port; }
    [[nodiscard]] int adminPort() const { return _adminPort; }
    [[nodiscard]] QString pin() const { return _pin; }
    [[nodiscard]] QString wrongPin() const { return _wrongPin; }
    [[nodiscard]] QList<QSslCertificate> ca() const { return _ca; }
    [[nodiscard]] const pelko::testing::TempDir &dir() const { return _dir; }

    void configure(const nlohmann::json &patch);
    [[nodiscard]] nlohmann::json requests();
    void clearRequests();
    // "https://<ip>:<port>/resolve": the DNS-over-HTTPS interface that every
    // listening address of the stand-in also serves.
    [[nodiscard]] QString dohUrl(const char *ip = "127.0.0.2", const char *path = "/resolve") const;
    // "https://<ip>:<port><path>": a file every listening address serves over
    // HTTPS with the test CA (the config's "manifest" and "rescue", or
    // <dir>/files<path>).
    [[nodiscard]] QString httpsUrl(const char *ip, const char *path) const;

private:
    std::string http(const std::string &method, const std::string &path, const std::string &body);

    pelko::testing::TempDir _dir;
    pelko::testing::ChildProcess _process;
    bool _ok = false;
    std::string _error;
    int _port = 0;
    int _adminPort = 0;
    QString _pin, _wrongPin;
    QList<QSslCertificate> _ca;
};
