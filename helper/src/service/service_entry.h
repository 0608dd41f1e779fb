#pragma once

#include <string>

namespace pelko::helper {

// The service process: hands itself to the service manager and serves the hub
// until told to stop. Returns the process exit code.
int runServiceProcess(const std::string &expectedDigest);

}  // namespace pelko::helper
