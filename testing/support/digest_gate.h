#pragma once

#include "support/loopback_http_server.h"

#include <QByteArray>

#include <optional>

namespace pelko::testing {

// HTTP Digest login (MD5, qop=auth, one fixed nonce) in front of a scripted
// server's answers.
class DigestGate {
public:
    DigestGate(QByteArray user, QByteArray password, QByteArray realm = "pelko-test");
    // A 401 with a Digest challenge, unless the request carries the right response.
    [[nodiscard]] std::optional<HttpReply> check(const HttpRequestSeen &request) const;
    // Requests that carried the right response so far.
    [[nodiscard]] int accepted() const { return _accepted; }

private:
    QByteArray _user, _password, _realm, _nonce;
    mutable int _accepted = 0;
};

}  // namespace pelko::testing
