/*
 * Reads memory figures of the running process from Linux's /proc and turns kB into bytes: a line
 * of 1234 kB gives 1263616.
 */
#include "support/resident_peak.h"

#include <fstream>
#include <string>

namespace pelko::testing {

namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::int64_t statusBytes(const std::string &name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == name + ":") {
            std::int64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        std::string rest;
        std::getline(status, rest);
    }
    return 0;
}

}  // namespace

std::int64_t resetResidentPeak() {
    // The temporary stream closes at the end of this statement, so the write is flushed before
    // VmRSS is read.
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusBytes("VmRSS");
}

std::int64_t residentPeakBytes() { return statusBytes("VmHWM"); }

}  // namespace pelko::testing
