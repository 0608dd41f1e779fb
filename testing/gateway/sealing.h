#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace standin {

std::string randomBytes(size_t n);
std::string b64(const std::string &in);
std::string fromHex(const std::string &hex);

// AES-256-GCM with a 12-byte nonce: the ciphertext and the 16-byte tag.
struct Sealed {
    std::string ct;
    std::string tag;
};
Sealed aesGcmSeal(const std::string &key, const std::string &iv, const std::string &aad, const std::string &plain);

// HKDF-SHA256 with a salt of 32 zero bytes and a 32-byte output.
std::string hkdfSha256(const std::string &ikm, const std::string &info);

// A rescue bundle as the operator's tool makes it: the content sealed under
// the key derived from the app secret and the info label, with the associated
// data label; base64 of {"iv", "ct", "tag"}, each base64.
std::string sealRescueBundle(const std::string &appSecret, const std::string &info, const std::string &aad,
                             const nlohmann::json &content);

}  // namespace standin
