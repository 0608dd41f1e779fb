#pragma once

#include <string>

namespace pelko::helper {

// UTF-8 to UTF-16 for the wide Windows API; invalid input gives an empty text.
std::wstring toWide(const std::string &utf8);

}  // namespace pelko::helper
