#pragma once

#include <cstdint>

namespace pelko::testing {

// The process's resident memory now, after its peak was set back to it (the
// kernel keeps the peak; writing 5 to /proc/self/clear_refs resets it). A test
// that reads residentPeakBytes() after some work learns what that work took at
// its worst, whatever the process took earlier. 0 where /proc cannot say.
std::int64_t resetResidentPeak();
std::int64_t residentPeakBytes();

}  // namespace pelko::testing
