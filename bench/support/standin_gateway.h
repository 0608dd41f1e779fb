// The stand-in gateway on loopback for benchmarks that start the real client:
// guest mode on, and the network override file the stand-in writes, which
// points every target the client dials at it, so a benchmark never reaches
// past this machine.
#pragma once

#include "support/child_process.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace pelko::bench {

class StandinGateway {
public:
    // Starts the gateway with its files in `dir` (made if missing); false, with
    // the reason in error(), when the gateway did not start or was not ready
    // within 5 s.
    [[nodiscard]] bool start(const std::filesystem::path &dir);

    // The environment entry that gives a client the override file.
    [[nodiscard]] std::string overridesEnv() const { return "PELKO_NETWORK_OVERRIDES=" + _overrides.string(); }
    [[nodiscard]] const std::string &error() const { return _error; }

    // Ends the gateway (SIGTERM, SIGKILL after `grace`); the destructor does
    // the same with a short grace.
    void stop(std::chrono::milliseconds grace) { _process.terminate(grace); }

private:
    pelko::testing::ChildProcess _process;
    std::filesystem::path _overrides;
    std::string _error;
};

}  // namespace pelko::bench
