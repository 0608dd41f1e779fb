#pragma once

#include <optional>
#include <string_view>

namespace pelko::helper {

enum class Route { None, Ping, Start, Stop, Logs };

// The route of a request target, chosen by its first path segment alone (exact,
// case-sensitive); further segments, a trailing slash and the query do not count.
[[nodiscard]] Route routeFor(std::string_view target);

// The one method each route answers: GET for ping and logs, POST for start and
// stop. A download is always a GET, so no link can reach start or stop.
[[nodiscard]] std::string_view methodOf(Route route);

// A start body is read as JSON when Content-Type is absent or application/json
// (any case, any parameters); anything else, unparsable included, is refused.
[[nodiscard]] bool isAcceptedContentType(std::optional<std::string_view> contentType);

}  // namespace pelko::helper
