/*
 * Reads the kernel's text files under /proc and picks figures out of them by line prefix or field
 * position. Nothing is kept between calls, so two figures of one process come from separate
 * moments, and the process may end in between. An unreadable file comes back as empty text, which
 * the parsers turn into zero, an empty result or no value instead of an error.
 */
#include "proc_figures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

namespace pelko::bench {

namespace {

// A file that cannot be opened yields an empty string, which callers cannot tell from an empty
// file.
std::string readProc(int pid, const std::string &file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `key` carries its colon and must start the line. strtod skips the blanks after it and stops at
// the unit, so "VmRSS:  204800 kB" gives 200. A key that is absent gives 0.
double statusMb(int pid, const std::string &key) {
    std::istringstream status(readProc(pid, "status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
    return 0;
}

}  // namespace

std::optional<long long> cpuTicks(int pid) {
    const std::string stat = readProc(pid, "stat");
    // The name may hold spaces and parentheses: the fields start after the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size()) return std::nullopt;
    // Skipping ")" and the blank puts the state first: "42 (a) b) S 1 ..." leaves "S 1 ...", so
    // counting starts at field 3.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long utime = -1;
    long long stime = -1;
    // The state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    // A line that ends before field 15 leaves a -1 in place, and no partial sum is returned.
    if (utime < 0 || stime < 0) return std::nullopt;
    return utime + stime;
}

// Matching at the start of the line keeps the "voluntary" key from also counting the
// "nonvoluntary" line. A thread that ends between the listing and the opening of its status stays
// in the map with a sum of 0.
std::map<int, long long> contextSwitchesByThread(int pid) {
    std::map<int, long long> counts;
    std::error_code error;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error);
    if (error) return counts;
    for (const auto &task : it) {
        std::ifstream in(task.path() / "status");
        long long sum = 0;
        for (std::string line; std::getline(in, line);) {
            for (const char *key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"})
                if (line.rfind(key, 0) == 0) sum += std::atoll(line.c_str() + std::strlen(key));
        }
        counts[std::atoi(task.path().filename().c_str())] = sum;
    }
    return counts;
}

std::string threadName(int pid, int tid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// At 100 ticks a second, 50 ticks over 2 s are 25 percent. A process busy on several cores can
// exceed 100; a zero or negative interval gives 0.
double cpuPercentOfOneCore(long long ticks, double seconds) {
    return seconds > 0 ? 100.0 * double(ticks) / double(::sysconf(_SC_CLK_TCK)) / seconds : 0;
}

double rssMb(int pid) { return statusMb(pid, "VmRSS:"); }

// The rollup already holds the sums over all mappings, so the first match is the total. The colon
// in the key keeps out longer names such as "Pss_Anon:".
double pssMb(int pid) {
    std::istringstream rollup(readProc(pid, "smaps_rollup"));
    const std::string key = "Pss:";
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
    return 0;
}

std::string processName(int pid) {
    std::string comm = readProc(pid, "comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return comm;
}
double peakRssMb(int pid) { return statusMb(pid, "VmHWM:"); }

ResidentParts residentParts(int pid) {
    return {statusMb(pid, "RssAnon:"), statusMb(pid, "RssFile:"), statusMb(pid, "RssShmem:")};
}

// Walks the lines with the latest header's name in hand and adds each "Rss:" to that name, so the
// several mappings of one library become one entry. A field line is not taken for a header,
// because its first character outside lowercase hex digits is not a dash.
std::vector<Mapping> residentByMapping(int pid) {
    std::map<std::string, double> byName;
    std::istringstream smaps(readProc(pid, "smaps"));
    std::string name;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping's header: "start-end perms offset dev inode [name]"; its
        // fields follow, one "Key: value" a line.
        if (const auto dash = line.find('-');
            dash != std::string::npos && dash > 0 && line.find_first_not_of("0123456789abcdef") == dash) {
            std::istringstream header(line);
            std::string field;
            for (int i = 0; i < 5 && header >> field; ++i) {}
            // An unnamed mapping ends at its inode: the stream fails before the
            // name, which must not keep the last mapping's.
            name.clear();
            std::getline(header >> std::ws, name);
            if (name.empty()) name = "[anonymous]";
        } else if (line.rfind("Rss:", 0) == 0) {
            byName[name] += std::strtod(line.c_str() + 4, nullptr) / 1024.0;
        }
    }
    std::vector<Mapping> out;
    for (const auto &[mapped, mb] : byName) out.push_back({mapped, mb});
    std::sort(out.begin(), out.end(), [](const Mapping &a, const Mapping &b) { return a.rssMb > b.rssMb; });
    return out;
}

// `root` itself is not in the result. The last child found is expanded first: if 1 has children 2
// and 3, 2 has 5 and 3 has 4, the order is 2, 3, 4, 5. A process that has ended reads as
// childless.
std::vector<int> descendants(int root) {
    std::vector<int> out;
    std::vector<int> todo{root};
    while (!todo.empty()) {
        const int pid = todo.back();
        todo.pop_back();
        std::istringstream children(readProc(pid, "task/" + std::to_string(pid) + "/children"));
        for (int child = 0; children >> child;) {
            out.push_back(child);
            todo.push_back(child);
        }
    }
    return out;
}

// Linux cuts a process's comm to 15 characters, so a longer `name` finds nothing.
std::optional<int> descendantNamed(int root, const std::string &name) {
    for (const int pid : descendants(root))
        if (processName(pid) == name) return pid;
    return std::nullopt;
}

}  // namespace pelko::bench
