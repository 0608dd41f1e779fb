/*
 * Builds a throwaway certificate hierarchy in memory and turns its leaves into TLS server
 * contexts. One CA signs the server leaf, while a second leaf with the same names signs itself, so
 * a client can be shown both a good and a bad peer. Certificates leave the builder as PEM text
 * plus a hash of their DER form, and the context maker parses that text again, so no OpenSSL
 * object is shared between the two steps. The digest helpers at namespace level use the same hex
 * form as the pins.
 */
#include "test_ca.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace standin {

namespace {

std::string hex(const unsigned char *p, size_t n) {
    static const char *d = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // High half first: 0xaf gives index 10, then 15, so "af".
        out.push_back(d[p[i] >> 4]);
        out.push_back(d[p[i] & 15]);
    }
    return out;
}

EVP_PKEY *newKey() {
    EVP_PKEY *k = EVP_EC_gen("P-256");
    if (!k) throw std::runtime_error("key generation failed");
    return k;
}

// Takes the value in OpenSSL's configuration syntax. The issuer and the subject are handed over as
// context because the key identifier extensions are computed from them, so the certificate's
// public key must already be set. For a self-signed certificate both are the same object.
void addExt(X509 *cert, X509 *issuer, int nid, const std::string &value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("extension failed");
    // Position -1 appends. The certificate stores its own copy, which is why the extension is
    // freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate that the caller owns. The issuer name, the extensions and the
// signature are still to be added, in that order; the key stays the caller's to free.
X509 *newCert(EVP_PKEY *key, const std::string &cn, long serial) {
    X509 *c = X509_new();
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Starting an hour in the past keeps the certificate valid for a peer whose clock runs
    // slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 7 * 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME *name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn.c_str()), -1, -1,
                               0);
    return c;
}

std::string certPem(X509 *c) {
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, c);
    char *p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    // The pointer refers to memory inside the BIO, so the text is copied before the BIO is freed.
    std::string s(p, static_cast<size_t>(n));
    BIO_free(b);
    return s;
}

std::string keyPem(EVP_PKEY *k) {
    BIO *b = BIO_new(BIO_s_mem());
    // No cipher and no passphrase are given, so the key is written unencrypted and can be loaded
    // without a prompt.
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char *p = nullptr;
    long n = BIO_get_mem_data(b, &p);
    std::string s(p, static_cast<size_t>(n));
    BIO_free(b);
    return s;
}

std::string derPin(X509 *c) {
    unsigned char *der = nullptr;
    // With a null pointer passed in, i2d_X509 allocates the buffer itself, and it has to go back
    // through OPENSSL_free. The hash covers the whole certificate, not just its key, so reissuing
    // with the same key changes the pin.
    int n = i2d_X509(c, &der);
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(der, static_cast<size_t>(n), md);
    OPENSSL_free(der);
    return hex(md, sizeof md);
}

}  // namespace

std::string sha256Hex(const std::string &data) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(data.data()), data.size(), md);
    return hex(md, sizeof md);
}

std::string hmacHex(const std::string &key, const std::string &data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char *>(data.data()),
         data.size(), md, &n);
    return hex(md, n);
}

TestPki makeTestPki(const std::vector<std::string> &dnsNames, const std::vector<std::string> &ips) {
    TestPki pki;
    EVP_PKEY *caKey = newKey();
    X509 *ca = newCert(caKey, "Pelko stand-in test CA", 1);
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    addExt(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    addExt(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be in place before the leaf is built: the leaf's authority key identifier is copied
    // from this value.
    addExt(ca, ca, NID_subject_key_identifier, "hash");
    // Signing comes last for each certificate, since the signature covers the extensions and a
    // later change would invalidate it.
    X509_sign(ca, caKey, EVP_sha256());
    pki.caPem = certPem(ca);

    EVP_PKEY *leafKey = newKey();
    X509 *leaf = newCert(leafKey, dnsNames.empty() ? "localhost" : dnsNames.front(), 2);
    X509_set_issuer_name(leaf, X509_get_subject_name(ca));
    std::string san;
    // GCC 12 inlines these std::string concatenations in optimised builds and
    // then warns of a memcpy of an impossible size (a known false positive,
    // reported as -Wrestrict, -Wstringop-overflow or -Warray-bounds depending
    // on which check sees it first); warnings are errors, so the diagnostic is
    // silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
    for (const auto &n : dnsNames) san += (san.empty() ? "" : ",") + std::string("DNS:") + n;
    for (const auto &ip : ips) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    addExt(leaf, ca, NID_subject_alt_name, san);
    addExt(leaf, ca, NID_basic_constraints, "critical,CA:FALSE");
    addExt(leaf, ca, NID_ext_key_usage, "serverAuth");
    addExt(leaf, ca, NID_authority_key_identifier, "keyid:always");
    X509_sign(leaf, caKey, EVP_sha256());
    pki.server = {certPem(leaf), keyPem(leafKey), derPin(leaf)};

    EVP_PKEY *strayKey = newKey();
    X509 *stray = newCert(strayKey, dnsNames.empty() ? "localhost" : dnsNames.front(), 3);
    // Issuer and subject are the same and its own key signs, so no chain leads to the CA. The
    // names match the server leaf's, which leaves trust and pin as the reasons to refuse it.
    X509_set_issuer_name(stray, X509_get_subject_name(stray));
    addExt(stray, stray, NID_subject_alt_name, san);
    X509_sign(stray, strayKey, EVP_sha256());
    pki.stray = {certPem(stray), keyPem(strayKey), derPin(stray)};

    X509_free(ca);
    X509_free(leaf);
    X509_free(stray);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(leafKey);
    EVP_PKEY_free(strayKey);
    return pki;
}

// The caller owns the returned context and releases it with SSL_CTX_free. Only the leaf is loaded,
// so a client needs the CA certificate from elsewhere to verify it.
SSL_CTX *makeServerContext(const Leaf &leaf) {
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    BIO *cb = BIO_new_mem_buf(leaf.certPem.data(), static_cast<int>(leaf.certPem.size()));
    X509 *cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO *kb = BIO_new_mem_buf(leaf.keyPem.data(), static_cast<int>(leaf.keyPem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(ctx, cert);
    // The certificate goes in first so that OpenSSL can check the key against it. The context
    // holds its own references to both, so the local ones can be freed.
    SSL_CTX_use_PrivateKey(ctx, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(cb);
    BIO_free(kb);
    return ctx;
}

}  // namespace standin
