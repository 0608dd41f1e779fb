#pragma once

// The quick reading of an engine reply line: "method", "id" and "code" read
// straight from the text and a document built for "data" alone, where a
// general parse of the line would build one for all of it and then take it
// apart. It reads only the plain shape the engine writes; for anything else
// (escapes in keys or in those three values, keys it does not know, a key
// twice, a value it would have to guess at, text that is no JSON) it declines,
// and the line goes to the general parse, whose verdict then holds. What it
// does read, it reads as the general parse would, the nesting bound included.

#include "models/core/action.h"

#include <optional>
#include <string_view>

[[nodiscard]] std::optional<ActionResult> readReplyLineQuickly(std::string_view line);
