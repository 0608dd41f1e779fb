#pragma once

// The process-wide system-proxy facade. Absent where the platform has no
// system-proxy channel; every caller checks before calling.

#include "plugins/proxy/proxy.h"

// The facade, or none before installProxy and on platforms without a channel.
[[nodiscard]] plugins::Proxy *proxy();
// Creates the facade; lives for the rest of the process.
void installProxy();
