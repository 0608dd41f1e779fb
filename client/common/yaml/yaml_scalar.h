#pragma once

// Scalar forms of the YAML writer: quoting, escaping, literal block headers
// and the test for keys that a reader would not take as plain text.

#include <string>
#include <string_view>

namespace pelko::yaml {

// Appends text in double quotes. Backslash and double quote are escaped, and
// so is every character a reader would drop, fold or change: control
// characters, line breaks, DEL, NEL, the two Unicode separators, the byte
// order mark and the two non-characters U+FFFE and U+FFFF.
void appendQuoted(std::string &out, std::string_view text);

// Whether text holds a character that only a double-quoted scalar can carry.
[[nodiscard]] bool needsEscape(std::string_view text);

// Whether a key must be quoted because the plain form would be read as a
// number, a date, a boolean, null, an alias, a tag, a merge key or structure.
[[nodiscard]] bool keyNeedsQuotes(std::string_view key);

}  // namespace pelko::yaml
