#pragma once

// What a client needs to dial nothing but this stand-in: a run-time network
// override file that names the stand-in for every target the client has
// (scripts/run, the benchmarks and the journeys start the real client with it),
// and the plain files its checks and probes fetch from the admin listener.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>

namespace standin {

// The override file's content: the gateway's hosts, addresses, resolvers and
// object storage on the first TLS address (`port`), the test CA, and every
// check, probe, download and service address on the admin listener
// (`adminPort`, 127.0.0.1) or the TLS one.
[[nodiscard]] nlohmann::json clientOverrides(const nlohmann::json &config, uint16_t port, uint16_t adminPort,
                                             const std::filesystem::path &caFile);

// Writes what those addresses fetch below `filesDir` (the folder the admin
// listener serves): the empty 204 page, three probe downloads of 64 KiB, and
// one answer per public-address service in that service's own shape.
void writeClientFiles(const std::filesystem::path &filesDir);

}  // namespace standin
