#pragma once

#include <QByteArray>
#include <QString>

// Request signing and answer verification of the gateway protocol.
namespace GatewaySigner {

// 16 random bytes from the system's secure generator, as 32 lower-case hex digits.
[[nodiscard]] QString newNonce();
// "1\nPOST\n{path}\n{ts}\n{nonce}\n{uid}\n{sha256hex(body)}"; `body` is the UTF-8 body as sent.
[[nodiscard]] QString canonical(const QByteArray &body, const QString &nonce, const QString &path,
                                const QString &timestamp, const QString &userId);
[[nodiscard]] QString sign(const QByteArray &body, const QByteArray &key, const QString &nonce, const QString &path,
                           const QString &timestamp, const QString &userId);
// HMAC over "1\n{serverTs}\n{sha256hex(body)}", compared in constant time and
// case-sensitively (the gateway sends lower-case hex).
[[nodiscard]] bool verifyResponse(const QString &body, const QByteArray &key, const QString &serverTimestamp,
                                  const QString &signature);

}  // namespace GatewaySigner

// The client build's 32-byte secret: signs calls made without a session.
namespace AppSecret {
[[nodiscard]] QByteArray bytes();
}
