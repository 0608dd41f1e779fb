#pragma once

#include <string>

namespace pelko::helper {

// The calling thread's last operating-system error code (errno, GetLastError).
[[nodiscard]] int lastOsError();
// "<the system's message> (os error <code>)".
[[nodiscard]] std::string osErrorText(int code);

}  // namespace pelko::helper
