#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

namespace standin {

// A certificate authority made at start-up (never stored beyond the run's
// folder) and the leaf certificates the stand-in serves.
struct Leaf {
    std::string certPem;
    std::string keyPem;
    std::string pin;  // lower-case hex SHA-256 of the certificate's DER encoding
};

struct TestPki {
    std::string caPem;
    Leaf server;  // signed by the CA, for the given names and addresses
    Leaf stray;   // self-signed, another key: what a wrong pin sees
};

TestPki makeTestPki(const std::vector<std::string> &dnsNames, const std::vector<std::string> &ips);

// A server context serving one leaf.
SSL_CTX *makeServerContext(const Leaf &leaf);

std::string sha256Hex(const std::string &data);
std::string hmacHex(const std::string &key, const std::string &data);

}  // namespace standin
