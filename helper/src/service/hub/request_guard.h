#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelko::helper {

// Only programs that talk to the loopback port directly may drive the service:
// a browser always sends Origin on cross-site requests and a DNS-rebinding page
// carries its own host name, so both are refused.
[[nodiscard]] bool isDirectLoopbackRequest(std::optional<std::string_view> host, bool hasOrigin, std::uint16_t port);

}  // namespace pelko::helper
