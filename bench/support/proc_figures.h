// What /proc tells about another process on this machine: its processor time,
// its memory and the processes below it. For benchmarks that start the real
// programs and measure them from outside.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelko::bench {

// utime + stime of the process (all its threads, not its children), in clock
// ticks; none when it cannot be read.
[[nodiscard]] std::optional<long long> cpuTicks(int pid);

// Context switches of each of the process's threads now (voluntary and not),
// by thread id: each is a thread that slept and was woken, or was put off the
// processor. Empty when the process is gone. A thread that ends takes its
// count with it: sum the growth of each thread over frequent readings.
[[nodiscard]] std::map<int, long long> contextSwitchesByThread(int pid);
// A thread's name (its comm); empty when it is gone.
[[nodiscard]] std::string threadName(int pid, int tid);

// The processor time between two readings `seconds` apart as a share of one
// core, in percent.
[[nodiscard]] double cpuPercentOfOneCore(long long ticks, double seconds);

// VmRSS (now) and VmHWM (the peak) of the process, in MB; 0 when they cannot
// be read.
[[nodiscard]] double rssMb(int pid);
[[nodiscard]] double peakRssMb(int pid);
// The proportional set size: resident pages, each shared one divided among
// the processes that map it, so that figures of several processes add up.
[[nodiscard]] double pssMb(int pid);

// The process's name (its comm); empty when it cannot be read.
[[nodiscard]] std::string processName(int pid);

// The parts of VmRSS: anonymous memory (heap, stacks, private copies),
// pages of mapped files (libraries, the program, fonts) and shared memory,
// in MB; 0 when they cannot be read.
struct ResidentParts {
    double anonymousMb = 0;
    double fileMb = 0;
    double sharedMb = 0;
};
[[nodiscard]] ResidentParts residentParts(int pid);

// Resident memory summed by what is mapped: a file's path, or the kernel's
// name of an anonymous region ("[heap]", "[stack]"; "[anonymous]" for an
// unnamed one), largest first; empty when /proc/<pid>/smaps cannot be read.
struct Mapping {
    std::string name;
    double rssMb = 0;
};
[[nodiscard]] std::vector<Mapping> residentByMapping(int pid);

// Every process below `root`, depth first.
[[nodiscard]] std::vector<int> descendants(int root);

// The first process below `root` whose name is `name` exactly.
[[nodiscard]] std::optional<int> descendantNamed(int root, const std::string &name);

}  // namespace pelko::bench
