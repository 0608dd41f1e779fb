// The boot road on this machine: a fresh PelkoClient (offscreen, a new home,
// its own session bus and keyring) against the stand-in gateway (guest mode
// on) and the stand-in engine on loopback. Each run measures process start to
// "attach._init done" and to the home view ("_initApp: appReady=true"), then
// idles 5 s on the home view and reads the client's resident memory: its peak,
// what is resident then, split into anonymous and file-backed pages, and the
// largest mappings (printed). The iteration time is start to home view.
// The second benchmark waits until the fresh guest has connected by itself
// ("[safe-start] done: started") with the dashboard shown, lets it settle for
// 15 s, then reads the client's CPU time over 10 s of idling (its animations
// included) as a share of one core, and its resident memory at the end. The
// first connection's own work (the guest's warm-up, the address check, a
// node switch whose notice counts down 5 s at display rate) is over by then.
// The third idles on the home view past the support chat's warm-up (a minute
// after the home view) and reads, at 45 s and at two minutes after the start,
// the memory of the client and of every process it started: resident each,
// and their proportional sizes added up (shared pages counted once). The
// engine's sandbox is off for it, as root cannot start it: else the warm-up
// would not load the chat at all. Beside it, in the same run, the anchors: a
// Qt Quick window in a program that loads the client's Qt libraries, and the
// same with the web engine linked but not started.

#include "proc_figures.h"
#include "support/child_process.h"
#include "standin_gateway.h"
#include "support/tree_path.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::optional<int> clientPid(int root) { return pelko::bench::descendantNamed(root, "PelkoClient"); }

struct Folder {
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "pelko-boot-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path = pattern;  // mkdtemp makes it 0700
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    fs::path path;
};

// What the client and the processes below it hold at one moment.
struct TreeMemory {
    double clientRssMb = 0;
    double rssSumMb = 0;
    double pssSumMb = 0;
    std::string processes;  // "name rss/pss" of each
};

// The crash guard the client starts leaves the client's tree at once; it
// names the client's process on its command line.
std::vector<int> guardsOf(int client) {
    std::vector<int> found;
    const std::string mark = std::string("--spawn") + '\0' + std::to_string(client) + '\0';
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline");
        const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cmdline.find("PelkoClientGuard") != std::string::npos && cmdline.find(mark) != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

TreeMemory treeMemory(int client) {
    TreeMemory m;
    m.clientRssMb = pelko::bench::rssMb(client);
    std::vector<int> tree{client};
    for (const int pid : pelko::bench::descendants(client)) tree.push_back(pid);
    for (const int pid : guardsOf(client)) tree.push_back(pid);
    char line[160];
    for (const int pid : tree) {
        const double rss = pelko::bench::rssMb(pid);
        const double pss = pelko::bench::pssMb(pid);
        m.rssSumMb += rss;
        m.pssSumMb += pss;
        std::snprintf(line, sizeof line, " %s %.1f/%.1f", pelko::bench::processName(pid).c_str(), rss, pss);
        m.processes += line;
    }
    return m;
}

struct Run {
    std::string error;
    // The long idle only: at 45 s, before any web page, and at two minutes.
    TreeMemory early{};
    TreeMemory late{};
    bool warmUpRan = false;
    double attachMs = -1;
    double homeMs = -1;
    double rssMb = 0;
    double idleCpuPercent = -1;  // connected runs only
    // Resident at the end of the idling, its parts and largest mappings.
    double idleRssMb = 0;
    pelko::bench::ResidentParts parts{};
    std::vector<pelko::bench::Mapping> largest{};
};

void readResident(int pid, Run &run) {
    run.idleRssMb = pelko::bench::rssMb(pid);
    run.parts = pelko::bench::residentParts(pid);
    run.largest = pelko::bench::residentByMapping(pid);
}

// The largest mappings of the run with the most resident memory.
void printLargest(const char *name, const Run &run) {
    std::fprintf(stderr, "%s: %.1f MB resident (%.1f anonymous, %.1f file-backed, %.1f shared); largest:\n", name,
                 run.idleRssMb, run.parts.anonymousMb, run.parts.fileMb, run.parts.sharedMb);
    for (std::size_t i = 0; i < run.largest.size() && i < 16; ++i)
        std::fprintf(stderr, "  %7.2f MB  %s\n", run.largest[i].rssMb, run.largest[i].name.c_str());
}

enum class Idle { home, connected, twoMinutes };

Run bootOnce(Idle idle) {
    const bool connected = idle == Idle::connected;
    Run run;
    Folder dir;
    if (dir.path.empty()) return Run{"no temporary folder"};
    fs::create_directories(dir.path / "home");
    pelko::bench::StandinGateway gateway;
    if (!gateway.start(dir.path)) return Run{gateway.error()};

    const std::string home = (dir.path / "home").string();
    pelko::testing::ChildOptions options;
    options.env = {"HOME=" + home,
                   "XDG_DATA_HOME=" + home + "/data",
                   "XDG_CONFIG_HOME=" + home + "/config",
                   "XDG_CACHE_HOME=" + home + "/cache",
                   "QT_QPA_PLATFORM=offscreen",
                   gateway.overridesEnv()};
    if (idle == Idle::twoMinutes) options.env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    // PELKO_BENCH_DISPLAY: an X display (a virtual one, Xvfb) to draw on
    // instead of the offscreen platform, as a desktop session would.
    if (const char *display = std::getenv("PELKO_BENCH_DISPLAY"); display && *display) {
        std::replace(options.env.begin(), options.env.end(), std::string("QT_QPA_PLATFORM=offscreen"),
                     std::string("QT_QPA_PLATFORM=xcb"));
        options.env.push_back(std::string("DISPLAY=") + display);
        options.unsetEnv.erase(options.unsetEnv.begin());
    }
    pelko::testing::ChildProcess client;
    const auto start = Clock::now();
    if (!client.start("/usr/bin/dbus-run-session",
                      {"--", "bash", "-c",
                       "printf pelko-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; "
                       "exec \"$0\"",
                       pelko::testing::treePath(PELKO_CLIENT)},
                      options))
        return Run{"client did not start: " + client.error()};
    const auto ms = [start] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    for (const auto until = start + 60s; Clock::now() < until && (run.attachMs < 0 || run.homeMs < 0);) {
        const std::string out = client.stdoutText() + client.stderrText();
        if (run.attachMs < 0 && out.find("attach._init done") != std::string::npos) run.attachMs = ms();
        if (run.homeMs < 0 && out.find("_initApp: appReady=true") != std::string::npos) run.homeMs = ms();
        if (!client.running()) break;
        std::this_thread::sleep_for(5ms);
    }
    if (run.attachMs < 0 || run.homeMs < 0) {
        run.error = "no home view within 60 s; client output:\n" + client.stdoutText() + client.stderrText();
    } else if (idle == Idle::twoMinutes) {
        if (const auto pid = clientPid(client.pid())) {
            std::this_thread::sleep_until(start + 45s);
            run.early = treeMemory(*pid);
            std::this_thread::sleep_until(start + 120s);
            run.late = treeMemory(*pid);
            readResident(*pid, run);
            const std::string out = client.stdoutText() + client.stderrText();
            run.warmUpRan = out.find("[Crisp] cache warmup") != std::string::npos;
        } else {
            run.error = "the client's process was not found";
        }
    } else if (!connected) {
        std::this_thread::sleep_for(5s);  // idle on the home view
        if (const auto pid = clientPid(client.pid())) {
            run.rssMb = pelko::bench::peakRssMb(*pid);
            readResident(*pid, run);
        }
    } else {
        bool started = false;
        for (const auto until = Clock::now() + 60s; Clock::now() < until && !started && client.running();) {
            started =
                (client.stdoutText() + client.stderrText()).find("[safe-start] done: started") != std::string::npos;
            std::this_thread::sleep_for(20ms);
        }
        const auto pid = clientPid(client.pid());
        if (!started || !pid) {
            run.error = "not connected within 60 s; client output:\n" + client.stdoutText() + client.stderrText();
        } else {
            std::this_thread::sleep_for(15s);  // the first connection's work ends
            const auto before = pelko::bench::cpuTicks(*pid);
            const auto from = Clock::now();
            std::this_thread::sleep_for(10s);
            const auto after = pelko::bench::cpuTicks(*pid);
            const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
            if (before && after) run.idleCpuPercent = pelko::bench::cpuPercentOfOneCore(*after - *before, seconds);
            run.rssMb = pelko::bench::rssMb(*pid);
            readResident(*pid, run);
        }
    }
    // The session bus's wrapper does not pass a signal on: end the client first.
    if (const auto pid = clientPid(client.pid())) ::kill(*pid, SIGTERM);
    (void)client.waitForExit(5s);
    client.terminate(5s);
    gateway.stop(2s);
    return run;
}

void BM_BootToHome(benchmark::State &state) {
    std::vector<double> attach;
    std::vector<double> home;
    double rss = 0;
    Run most;
    for (auto _ : state) {
        Run run = bootOnce(Idle::home);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.homeMs / 1000.0);
        attach.push_back(run.attachMs);
        home.push_back(run.homeMs);
        rss = std::max(rss, run.rssMb);
        if (run.idleRssMb >= most.idleRssMb) most = std::move(run);
    }
    printLargest("idle on the home view", most);
    const auto mean = [](const std::vector<double> &v) {
        double sum = 0;
        for (const double x : v) sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    state.counters["start_to_attach_ms"] = mean(attach);
    state.counters["start_to_home_ms"] = mean(home);
    state.counters["peak_rss_MB"] = rss;
    state.counters["rss_MB"] = most.idleRssMb;
    state.counters["rss_anon_MB"] = most.parts.anonymousMb;
    state.counters["rss_file_MB"] = most.parts.fileMb;
}
BENCHMARK(BM_BootToHome)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleConnectedOnDashboard(benchmark::State &state) {
    double cpu = 0;
    Run most;
    for (auto _ : state) {
        Run run = bootOnce(Idle::connected);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(10.0);
        cpu = std::max(cpu, run.idleCpuPercent);
        if (run.idleRssMb >= most.idleRssMb) most = std::move(run);
    }
    printLargest("connected and idle on the dashboard", most);
    state.counters["idle_cpu_percent_of_one_core"] = cpu;
    state.counters["rss_MB"] = most.idleRssMb;
    state.counters["rss_anon_MB"] = most.parts.anonymousMb;
    state.counters["rss_file_MB"] = most.parts.fileMb;
}
BENCHMARK(BM_IdleConnectedOnDashboard)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// An anchor program started offscreen; its memory 5 s after its first frame.
TreeMemory anchorMemory(const char *program, std::string &error) {
    pelko::testing::ChildProcess anchor;
    pelko::testing::ChildOptions options;
    options.env = {"QT_QPA_PLATFORM=offscreen"};
    if (!anchor.start(pelko::testing::treePath(program), {}, options)) {
        error = "anchor did not start: " + anchor.error();
        return {};
    }
    bool ready = false;
    for (const auto until = Clock::now() + 30s; Clock::now() < until && !ready && anchor.running();) {
        ready = anchor.stdoutText().find("ready") != std::string::npos;
        std::this_thread::sleep_for(10ms);
    }
    TreeMemory m;
    if (ready) {
        std::this_thread::sleep_for(5s);
        m = treeMemory(anchor.pid());
    } else {
        error = std::string("anchor drew no frame: ") + anchor.stderrText();
    }
    anchor.terminate(5s);
    return m;
}

void BM_IdleAtTwoMinutes(benchmark::State &state) {
    Run most;
    TreeMemory bare;
    TreeMemory web;
    bool warmUpRan = true;
    for (auto _ : state) {
        std::string error;
        bare = anchorMemory(PELKO_MEMORY_ANCHOR, error);
        web = anchorMemory(PELKO_MEMORY_ANCHOR_WEB, error);
        Run run = bootOnce(Idle::twoMinutes);
        if (!run.error.empty()) error = run.error;
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(120.0);
        warmUpRan = warmUpRan && run.warmUpRan;
        if (run.late.pssSumMb >= most.late.pssSumMb) most = std::move(run);
    }
    std::fprintf(stderr, "before any web page (45 s):%s\n", most.early.processes.c_str());
    std::fprintf(stderr, "two minutes, warm-up %s:%s\n", warmUpRan ? "done" : "NOT RUN", most.late.processes.c_str());
    std::fprintf(stderr, "anchors: Qt libraries %.1f MB, with the web engine linked %.1f MB resident\n",
                 bare.clientRssMb, web.clientRssMb);
    printLargest("idle on the home view at two minutes", most);
    state.counters["early_client_rss_MB"] = most.early.clientRssMb;
    state.counters["early_all_rss_MB"] = most.early.rssSumMb;
    state.counters["early_all_pss_MB"] = most.early.pssSumMb;
    state.counters["late_client_rss_MB"] = most.late.clientRssMb;
    state.counters["late_all_rss_MB"] = most.late.rssSumMb;
    state.counters["late_all_pss_MB"] = most.late.pssSumMb;
    state.counters["anchor_qt_rss_MB"] = bare.clientRssMb;
    state.counters["anchor_web_linked_rss_MB"] = web.clientRssMb;
}
BENCHMARK(BM_IdleAtTwoMinutes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
