#pragma once

// The engine's answer to getConnections, read from its UTF-8 text straight into
// records: a refresh of thousands of connections every second, so the answer
// is read once, without a whole document in between.

#include "common/json.h"
#include "models/tracker_info.h"

#include <QList>

#include <optional>
#include <string_view>

namespace ConnectionsReply {

// The connections of the answer in its order; an absent or null list is an
// empty one. An answer that is no JSON object, or whose list or one of its
// records does not read as the record reader reads it, is refused with the
// record reader's message.
[[nodiscard]] pelko::json::Decoded<QList<TrackerInfo>> read(std::string_view utf8);

// The connections of the usual answer read as its text goes; none where it
// leaves the answer to the record reader (a value of another kind, a null
// where a value is required, a real number for a count, deep nesting, text
// that is no JSON).
[[nodiscard]] std::optional<QList<TrackerInfo>> readDirectly(std::string_view utf8);

// The same through the whole parsed document and the record reader: what
// read() must agree with.
[[nodiscard]] pelko::json::Decoded<QList<TrackerInfo>> readThroughDocument(std::string_view utf8);

}  // namespace ConnectionsReply
