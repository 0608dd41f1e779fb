// What /proc tells about another process on this machine: its processor time,
// its memory and the processes below it. For benchmarks that start the real
// programs and measure them from outside.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelko::bench {

// utime + stime of the process (all its threads, not its children), in clock
// ticks; none when it cannot be read.
[[nodiscard]] std::optional<long long> cpuTicks(int pid);

// The processor time between two readings `seconds` apart as a share of one
// core, in percent.
[[nodiscard]] double cpuPercentOfOneCore(long long ticks, double seconds);

// VmRSS (now) and VmHWM (the peak) of the process, in MB; 0 when they cannot
// be read.
[[nodiscard]] double rssMb(int pid);
[[nodiscard]] double peakRssMb(int pid);

// Every process below `root`, depth first.
[[nodiscard]] std::vector<int> descendants(int root);

// The first process below `root` whose name is `name` exactly.
[[nodiscard]] std::optional<int> descendantNamed(int root, const std::string &name);

}  // namespace pelko::bench
