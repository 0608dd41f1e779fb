#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "service/hub/os_error.h"
#include "service/hub/unique_handle.h"

namespace pelko::helper {

int lastOsError() { return errno; }

std::string osErrorText(int code) {
    char buffer[256] = {};
    // The GNU variant may return a static text instead of filling the buffer.
    const char *message = ::strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

void closeNativeHandle(NativeHandle handle) { ::close(handle); }

}  // namespace pelko::helper
