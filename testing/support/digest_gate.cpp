/*
 * Decides whether a request carries a valid Digest response. check() splits the Authorization
 * header into named parameters with digestParams(), recomputes the expected response from the
 * stored credentials and compares the two. A match yields nullopt, so the caller goes on to its
 * own answer, and any other request gets the 401 challenge. The nonce is set once at construction,
 * so the challenge and the comparison use the same value.
 */
#include "support/digest_gate.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QString>

namespace pelko::testing {
namespace {

QByteArray md5Hex(const QByteArray &in) { return QCryptographicHash::hash(in, QCryptographicHash::Md5).toHex(); }

QHash<QByteArray, QByteArray> digestParams(const QByteArray &header) {
    QHash<QByteArray, QByteArray> out;
    static const QRegularExpression re(QStringLiteral(R"re((\w+)=(?:"([^"]*)"|([^,\s]*)))re"));
    auto it = re.globalMatch(QString::fromLatin1(header));
    while (it.hasNext()) {
        const auto m = it.next();
        // An unmatched group is null: uri="/a,b" is taken whole from group 2, while nc=00000001
        // leaves that null and comes from group 3.
        out.insert(m.captured(1).toLatin1(), (m.captured(2).isNull() ? m.captured(3) : m.captured(2)).toLatin1());
    }
    return out;
}

}  // namespace

DigestGate::DigestGate(QByteArray user, QByteArray password, QByteArray realm)
    : _user(std::move(user)), _password(std::move(password)), _realm(std::move(realm)), _nonce("6f9d410c950334de") {}

std::optional<HttpReply> DigestGate::check(const HttpRequestSeen &request) const {
    const QByteArray auth = request.headers.value("authorization");
    if (auth.startsWith("Digest ")) {
        const auto p = digestParams(auth.mid(7));
        const QByteArray ha1 = md5Hex(_user + ':' + _realm + ':' + _password);
        const QByteArray ha2 = md5Hex(request.method + ':' + p.value("uri"));
        const QByteArray expected = md5Hex(ha1 + ':' + _nonce + ':' + p.value("nc") + ':' + p.value("cnonce") + ':' +
                                           p.value("qop") + ':' + ha2);
        // The hash covers the uri the client sent, so it must also equal the real target;
        // otherwise a response computed for another path would pass.
        if (p.value("username") == _user && p.value("nonce") == _nonce && p.value("uri") == request.target &&
            p.value("qop") == "auth" && p.value("response") == expected) {
            ++_accepted;
            return std::nullopt;
        }
    }
    return HttpReply::withStatus(401).withHeader(
        "WWW-Authenticate", "Digest realm=\"" + _realm + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + _nonce + '"');
}

}  // namespace pelko::testing
