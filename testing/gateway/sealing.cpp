/*
 * Encrypts a JSON document into one run of base64 text, with OpenSSL doing the cryptography. A
 * secret and a label are turned into the cipher key; the nonce, ciphertext and tag are then
 * encoded one by one and wrapped in a JSON object that is encoded again. The functions share no
 * state and pass binary data in std::string.
 */
#include "sealing.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace standin {

std::string randomBytes(size_t n) {
    std::string s(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(s.data()), static_cast<int>(n));
    return s;
}

std::string b64(const std::string &in) {
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // writes: 12 bytes need 4 * 4 + 1 = 17, and the resize below cuts the NUL off.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                            reinterpret_cast<const unsigned char *>(in.data()), static_cast<int>(in.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string fromHex(const std::string &hex) {
    std::string out;
    // Takes whole pairs, so an odd last digit is dropped: "0aff1" gives two bytes. A pair such as
    // "zz" makes std::stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Sealed aesGcmSeal(const std::string &key, const std::string &iv, const std::string &aad, const std::string &plain) {
    Sealed out{std::string(plain.size() + 16, '\0'), std::string(16, '\0')};
    int len = 0, total = 0;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // Key and nonce wait for a second call because the nonce length must be set before the nonce
    // is loaded. The key goes in as a bare pointer, so it must hold 32 bytes.
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.data()),
                       reinterpret_cast<const unsigned char *>(iv.data()));
    EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(aad.data()),
                      static_cast<int>(aad.size()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.ct.data()), &len,
                      reinterpret_cast<const unsigned char *>(plain.data()), static_cast<int>(plain.size()));
    total = len;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.ct.data()) + total, &len);
    total += len;
    // The tag can be read only after the final step has closed the message.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.tag.data());
    EVP_CIPHER_CTX_free(ctx);
    out.ct.resize(static_cast<size_t>(total));
    return out;
}

std::string hkdfSha256(const std::string &ikm, const std::string &info) {
    std::string key(32, '\0');
    std::string salt(32, '\0');
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char *>(ikm.data()), ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.data()), info.size()),
        OSSL_PARAM_construct_end()};
    EVP_KDF_derive(ctx, reinterpret_cast<unsigned char *>(key.data()), key.size(), params);
    EVP_KDF_CTX_free(ctx);
    EVP_KDF_free(kdf);
    return key;
}

std::string sealRescueBundle(const std::string &appSecret, const std::string &info, const std::string &aad,
                             const nlohmann::json &content) {
    // Equal inputs derive the same key, so each call draws a new nonce; GCM loses its protection
    // when a key and nonce pair repeats.
    const std::string iv = randomBytes(12);
    const Sealed sealed = aesGcmSeal(hkdfSha256(appSecret, info), iv, aad, content.dump());
    // Raw bytes are encoded first because dump() throws on text that isn't valid UTF-8.
    const nlohmann::json outer{{"iv", b64(iv)}, {"ct", b64(sealed.ct)}, {"tag", b64(sealed.tag)}};
    return b64(outer.dump());
}

}  // namespace standin
