/*
 * Builds and checks the HMAC signatures of the gateway exchange. sign lays a request out with
 * canonical and runs a keyed hash over that text, so the other side must assemble the same lines
 * byte for byte. verifyResponse does the same for an answer, with a shorter text.
 */
#include "common/antiblock/signer.h"

#include "common/antiblock/crypto.h"
#include "common/antiblock/network_targets.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace GatewaySigner {

QString newNonce() {
    QByteArray raw(16, '\0');
    // Four 32-bit words fill exactly the 16 bytes of raw; the two sizes must change together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 4);
    return QString::fromLatin1(raw.toHex());
}

QString canonical(const QByteArray &body, const QString &nonce, const QString &path, const QString &timestamp,
                  const QString &userId) {
    // The order of the lines differs from the order of the parameters, four of which are QStrings,
    // so a swapped argument would compile and merely give a wrong signature.
    return u"1\nPOST\n"_s + path + u'\n' + timestamp + u'\n' + nonce + u'\n' + userId + u'\n' +
           GatewayCrypto::sha256Hex(body);
}

QString sign(const QByteArray &body, const QByteArray &key, const QString &nonce, const QString &path,
             const QString &timestamp, const QString &userId) {
    return GatewayCrypto::hmacHex(key, canonical(body, nonce, path, timestamp, userId).toUtf8());
}

bool verifyResponse(const QString &body, const QByteArray &key, const QString &serverTimestamp,
                    const QString &signature) {
    const QString text = u"1\n"_s + serverTimestamp + u'\n' + GatewayCrypto::sha256Hex(body.toUtf8());
    return GatewayCrypto::constEq(GatewayCrypto::hmacHex(key, text.toUtf8()), signature);
}

}  // namespace GatewaySigner

namespace AppSecret {
QByteArray bytes() {
    // Decoded once, at first use, from the build's (or the test run's) targets.
    static const QByteArray secret = QByteArray::fromHex(NetworkTargets::current().appSecretHex.toLatin1());
    return secret;
}
}  // namespace AppSecret
