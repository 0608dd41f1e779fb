/*
 * Converts in two calls: the first, without a buffer, returns the length needed or 0 on invalid
 * input, and the second fills a string of that size.
 */
#include <windows.h>

#include "service/hub/wide_text.h"

namespace pelko::helper {

std::wstring toWide(const std::string &utf8) {
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

}  // namespace pelko::helper
