#pragma once

#include "asio.h"
#include "proxy_context.h"

#include <optional>
#include <string>

namespace pelko::standin {

struct TestRequest {
    std::string proxyName;
    std::string testUrl;
    int timeoutMs = 5000;
    std::int64_t minBytes = 0;  // probes only
};

// One delay test through a proxy or group: {"name", "url", "value"} with the
// milliseconds to the first line of the HTTP answer, or value -1 with "phase" and
// "err". For an https address only the connection is timed (the stand-in speaks
// no TLS). None when the node is silent: the engine then never answers.
[[nodiscard]] awaitable<std::optional<Json>> runDelayTest(ProxyContext &context, TestRequest request);

// One data probe: fetches the address through the proxy and counts body bytes
// until minBytes arrive: {"ok", "bytes", "ms"} plus "phase" and "err" on failure.
[[nodiscard]] awaitable<std::optional<Json>> runDataProbe(ProxyContext &context, TestRequest request);

}  // namespace pelko::standin
