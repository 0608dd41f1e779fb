/*
 * Gives Windows error codes as UTF-8 text and closes native handles.
 */
#include <windows.h>

#include <string>

#include "service/hub/os_error.h"
#include "service/hub/unique_handle.h"

namespace pelko::helper {

int lastOsError() { return static_cast<int>(::GetLastError()); }

std::string osErrorText(int code) {
    // FormatMessageW allocates the text itself and stores its address here, so LocalFree below has
    // to release it.
    wchar_t *message = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    std::string text;
    if (length > 0 && message != nullptr) {
        // The first conversion measures and the second fills; length leaves out the terminating
        // null, so none ends up in the string.
        const int bytes =
            ::WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
        if (bytes > 0)
            ::WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    }
    if (message != nullptr) ::LocalFree(message);
    // A code without a system message, or a failed conversion, still gives a readable text such as
    // "Unknown error (os error 5)".
    if (text.empty()) text = "Unknown error";
    return text + " (os error " + std::to_string(code) + ")";
}

void closeNativeHandle(NativeHandle handle) { ::CloseHandle(handle); }

}  // namespace pelko::helper
