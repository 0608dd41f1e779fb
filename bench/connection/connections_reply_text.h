#pragma once

// The engine's getConnections answer as the benchmarks of the live pages feed
// it: `count` connections a second after another answer of the same count,
// where the traffic of one in ten grew by `second` and the oldest `second`
// connections closed while as many new ones opened at the end.

#include <string>

namespace pelko::bench {

[[nodiscard]] std::string connectionsReply(int count, int second);

}  // namespace pelko::bench
