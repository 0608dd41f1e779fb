#pragma once

#include "common/antiblock/gw_error.h"

#include <QByteArray>
#include <QString>

// The gateway's cryptographic helpers: SHA-256, HMAC-SHA256, the rescue-bundle
// key derivation and AES-256-GCM opening. Hex output is always lower case.
namespace GatewayCrypto {

[[nodiscard]] QString sha256Hex(const QByteArray &data);
[[nodiscard]] QByteArray hmac(const QByteArray &key, const QByteArray &data);
[[nodiscard]] QString hmacHex(const QByteArray &key, const QByteArray &data);

// HKDF-SHA256, salt 32 zero bytes, the rescue info label of the build, 32 bytes out.
[[nodiscard]] QByteArray hkdf(const QByteArray &inputKeyMaterial);
[[nodiscard]] QByteArray hkdfWithInfo(const QByteArray &inputKeyMaterial, const QByteArray &info);

// AES-256-GCM with a 12-byte nonce and a 16-byte tag; fails when the tag does not verify.
[[nodiscard]] GwOutcome<QByteArray> aesGcmDecrypt(const QByteArray &aad, const QByteArray &ciphertext,
                                                  const QByteArray &nonce, const QByteArray &key,
                                                  const QByteArray &tag);

// Opens a sealed envelope given as base64 texts; the plaintext must be well-formed UTF-8.
[[nodiscard]] GwOutcome<QString> openSubscription(const QString &aad, const QByteArray &key, const QString &ciphertext,
                                                  const QString &nonce, const QString &tag);

// Equal-length texts compared without an early exit; case-sensitive.
[[nodiscard]] bool constEq(const QString &a, const QString &b);

}  // namespace GatewayCrypto
