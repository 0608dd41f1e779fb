/*
 * Checks the digests, key derivation, authenticated decryption and string comparison of
 * GatewayCrypto. Digests and derived keys are compared with known values. For decryption, `seal`
 * produces AES-256-GCM output through OpenSSL directly, and the tests then alter one input at a
 * time to see that the opener refuses it.
 */
#include "common/antiblock/crypto.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

using namespace Qt::StringLiterals;

namespace {

// Seals like the gateway does, so the test does not depend on the opener.
struct Sealed {
    // All three are base64 text, the form openSubscription takes, with the tag kept apart from the
    // ciphertext.
    QString ct, iv, tag;
};
Sealed seal(const QByteArray &plain, const QByteArray &key, const QByteArray &aad) {
    // Twelve bytes is the default nonce length for GCM, so no call to set another length is
    // needed. Being fixed, it makes the output repeatable.
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b");
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    QByteArray out(plain.size() + 16, '\0');
    int len = 0, total = 0;
    // Only a pointer is passed, so OpenSSL reads 32 key bytes from it whatever the array's size;
    // callers must supply that many.
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    // A null output buffer marks this input as additional data, which is authenticated but not
    // encrypted. It has to come before the plaintext.
    EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()), int(aad.size()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &len,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    total = len;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + total, &len);
    total += len;
    QByteArray tag(16, '\0');
    // The tag exists only once EncryptFinal has run, and it must be read before the context is
    // freed.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    out.truncate(total);
    return {QString::fromLatin1(out.toBase64()), QString::fromLatin1(iv.toBase64()),
            QString::fromLatin1(tag.toBase64())};
}

TEST(GatewayCrypto, KnownDigestsInLowerCaseHex) {
    EXPECT_EQ(GatewayCrypto::sha256Hex("abc"), u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
    // RFC 4231 test case 2
    EXPECT_EQ(GatewayCrypto::hmacHex("Jefe", "what do ya want for nothing?"),
              u"5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"_s);
    // The raw form has 32 bytes, against 64 characters for the hex form.
    EXPECT_EQ(GatewayCrypto::hmac("k", "d").size(), 32);
}

TEST(GatewayCrypto, HkdfMatchesRfc5869WithZeroSalt) {
    // RFC 5869 test case 3 uses an empty salt, which HKDF treats as HashLen zero bytes.
    const QByteArray ikm(22, '\x0b');
    const QByteArray okm = GatewayCrypto::hkdfWithInfo(ikm, QByteArray());
    // The first 32 bytes of the longer output in that test case.
    EXPECT_EQ(okm.toHex(), QByteArray("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"));
    EXPECT_EQ(GatewayCrypto::hkdf("secret").size(), 32);
}

TEST(GatewayCrypto, OpensSealedTextAndRefusesTamperingAndBadUtf8) {
    const QByteArray key(32, 'k');
    const Sealed s = seal("proxies: []\n", key, "sub-v1");
    auto opened = GatewayCrypto::openSubscription(u"sub-v1"_s, key, s.ct, s.iv, s.tag);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value(), u"proxies: []\n"_s);

    QByteArray tag = QByteArray::fromBase64(s.tag.toLatin1());
    // One flipped bit is enough to make authentication fail.
    tag[0] = char(tag[0] ^ 1);
    EXPECT_FALSE(GatewayCrypto::openSubscription(u"sub-v1"_s, key, s.ct, s.iv, QString::fromLatin1(tag.toBase64())));
    EXPECT_FALSE(GatewayCrypto::openSubscription(u"other"_s, key, s.ct, s.iv, s.tag));
    EXPECT_FALSE(GatewayCrypto::openSubscription(u"sub-v1"_s, QByteArray(32, 'x'), s.ct, s.iv, s.tag));
    EXPECT_FALSE(GatewayCrypto::openSubscription(u"sub-v1"_s, key, u"@@"_s, s.iv, s.tag));

    // Sealed correctly, so the tag matches and the refusal comes from the text check: the bytes ff
    // and fe never occur in UTF-8.
    const Sealed bad = seal(QByteArray("ok \xff\xfe"), key, "a");
    EXPECT_FALSE(GatewayCrypto::openSubscription(u"a"_s, key, bad.ct, bad.iv, bad.tag));
}

TEST(GatewayCrypto, ConstantTimeCompareIsExactAndCaseSensitive) {
    EXPECT_TRUE(GatewayCrypto::constEq(u"abc"_s, u"abc"_s));
    EXPECT_FALSE(GatewayCrypto::constEq(u"abc"_s, u"ABC"_s));
    EXPECT_FALSE(GatewayCrypto::constEq(u"abc"_s, u"abcd"_s));
    EXPECT_TRUE(GatewayCrypto::constEq(QString(), QString()));
}

}  // namespace
