/*
 * Wraps OpenSSL's hashing, key derivation and AES-256-GCM decryption for Qt types.
 * openSubscription() is the longest path: it decodes three base64 fields, passes them to
 * aesGcmDecrypt() and accepts the plaintext only as valid UTF-8. Decoding and decryption problems
 * come back as a GwError, whereas key derivation signals failure with an empty array. No state is
 * kept between calls.
 */
#include "common/antiblock/crypto.h"

#include "common/antiblock/network_targets.h"

#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/sha.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace GatewayCrypto {

namespace {

// The pointer leads into the array's own buffer, so it is valid only while that array lives
// unchanged.
const unsigned char *bytes(const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); }

// As unique_ptr deleters, this and the next type free the OpenSSL context on every return path.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *c) const { EVP_PKEY_CTX_free(c); }
};

GwError cryptoError(const QString &message) { return GwError::platform(GwError::Kind::other, message); }

std::optional<QByteArray> strictBase64(const QString &text) {
    // Without this option Qt skips characters outside the alphabet and decodes the rest. An empty
    // text is no error and gives an empty array.
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

}  // namespace

QString sha256Hex(const QByteArray &data) {
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(bytes(data), static_cast<size_t>(data.size()), out);
    // The 32 digest bytes become 64 hex characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex());
}

QByteArray hmac(const QByteArray &key, const QByteArray &data) {
    // The buffer fits the largest digest OpenSSL has; HMAC sets len to the 32 bytes SHA-256
    // yields, and only those are returned.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()), bytes(data), static_cast<size_t>(data.size()),
         out, &len);
    return QByteArray(reinterpret_cast<const char *>(out), static_cast<qsizetype>(len));
}

QString hmacHex(const QByteArray &key, const QByteArray &data) { return QString::fromLatin1(hmac(key, data).toHex()); }

QByteArray hkdfWithInfo(const QByteArray &ikm, const QByteArray &info) {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    // HKDF treats a missing salt as one hash length of zeros, so this equals deriving without a
    // salt.
    const QByteArray salt(32, '\0');
    QByteArray out(32, '\0');
    size_t outLen = static_cast<size_t>(out.size());
    // The context must be initialised for deriving before its parameters are set, and the chain
    // stops at the first call that fails. outLen enters as the buffer size, which asks for 32
    // bytes.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), bytes(salt), static_cast<int>(salt.size())) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), bytes(ikm), static_cast<int>(ikm.size())) <= 0 ||
        EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), bytes(info), static_cast<int>(info.size())) <= 0 ||
        EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &outLen) <= 0) {
        // aesGcmDecrypt() refuses this empty array as a key, because it is not 32 bytes long.
        return {};
    }
    return out;
}

// The label is read at each call, so the same input gives another key once the current targets
// carry a different label.
QByteArray hkdf(const QByteArray &ikm) { return hkdfWithInfo(ikm, NetworkTargets::current().rescueHkdfInfo.toUtf8()); }

GwOutcome<QByteArray> aesGcmDecrypt(const QByteArray &aad, const QByteArray &ciphertext, const QByteArray &nonce,
                                    const QByteArray &key, const QByteArray &tag) {
    // OpenSSL receives key and nonce as bare pointers and would read past a shorter buffer, so the
    // sizes are checked first.
    if (key.size() != 32) return cryptoError(u"AES-256-GCM needs a 32-byte key"_s);
    if (nonce.size() != 12) return cryptoError(u"AES-GCM nonce must be 12 bytes"_s);
    if (tag.size() != 16) return cryptoError(u"AES-GCM tag must be 16 bytes"_s);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    // GCM yields as many bytes as it reads; the extra 16 keep the buffer non-empty for an empty
    // ciphertext.
    QByteArray out(ciphertext.size() + 16, '\0');
    int len = 0;
    int total = 0;
    // The control call takes a non-const pointer, hence the copy.
    QByteArray tagCopy = tag;
    // The cipher comes first, then the nonce length, and only then key and nonce, since the length
    // must be known when the nonce is loaded.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1;
    // A null output marks the input as associated data, which has to go in before any ciphertext.
    if (ok && !aad.isEmpty())
        ok = EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), static_cast<int>(aad.size())) == 1;
    if (ok && !ciphertext.isEmpty()) {
        ok = EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len, bytes(ciphertext),
                               static_cast<int>(ciphertext.size())) == 1;
        total = len;
    }
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tagCopy.data()) == 1;
    // The tag is checked here. Until this succeeds the bytes in out are unverified, so a failure
    // returns the error and none of them.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + total, &len) == 1;
    if (!ok) return cryptoError(u"AES-GCM authentication failed"_s);
    // For a 100-byte ciphertext the buffer holds 116 bytes, total is 100 and the final call adds
    // 0, so 100 remain.
    out.truncate(total + len);
    return out;
}

GwOutcome<QString> openSubscription(const QString &aad, const QByteArray &key, const QString &ciphertext,
                                    const QString &nonce, const QString &tag) {
    const auto n = strictBase64(nonce);
    const auto c = strictBase64(ciphertext);
    const auto t = strictBase64(tag);
    if (!n || !c || !t) return GwError::platform(GwError::Kind::format, u"invalid base64 in sealed envelope"_s);
    auto plain = aesGcmDecrypt(aad.toUtf8(), *c, *n, key, *t);
    if (!plain) return plain.error();
    // Stateless makes a multi-byte sequence cut off at the end an error instead of keeping it for
    // a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the actual decoding, so hasError() means something only after
    // this line.
    QString text = decoder.decode(plain.value());
    if (decoder.hasError()) return GwError::platform(GwError::Kind::format, u"sealed text is not valid UTF-8"_s);
    return text;
}

bool constEq(const QString &a, const QString &b) {
    if (a.size() != b.size()) return false;
    char16_t acc = 0;
    // The OR keeps any difference: 'a' against 'b' leaves 3 in acc, and later equal characters
    // cannot clear it.
    for (qsizetype i = 0; i < a.size(); ++i) acc |= static_cast<char16_t>(a[i].unicode() ^ b[i].unicode());
    return acc == 0;
}

}  // namespace GatewayCrypto
