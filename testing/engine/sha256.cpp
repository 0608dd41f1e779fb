/*
 * Hashes a byte range in one go through OpenSSL's EVP interface and spells the digest out as text.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <memory>

namespace pelko::standin {

std::string bytesSha256(std::string_view bytes) {
    // The deleter frees the context on the failing returns as well.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
    if (EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1) return {};
    std::array<unsigned char, EVP_MAX_MD_SIZE> md;
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md.data(), &len) != 1) return {};
    std::string out;
    // Two digits and the terminating zero; the 32 digest bytes become 64 characters.
    char hex[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", md[i]);
        out += hex;
    }
    return out;
}

}  // namespace pelko::standin
