#pragma once

#include <cstdint>
#include <optional>

namespace pelko::helper {

class Hub;

inline constexpr std::uint16_t kApiPort = 48732;
// Port of the API instead of the default, for tests that run side by side.
inline constexpr const char *kPortEnv = "PELKO_HELPER_PORT";

// The port named by the text of kPortEnv: the default when there is none or it
// is empty, none when it is not a port number from 1 to 65535.
[[nodiscard]] std::optional<std::uint16_t> apiPortFrom(const char *text);

// Binds 127.0.0.1:port and serves the hub on one worker per logical processor
// until the process ends. A port that cannot be bound is fatal: the message goes
// to standard error and the process aborts at once.
void serveApi(Hub &hub, std::uint16_t port);

}  // namespace pelko::helper
