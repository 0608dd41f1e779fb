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

struct Run {
    std::string error;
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

Run bootOnce(bool connected) {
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
        Run run = bootOnce(false);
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
        Run run = bootOnce(true);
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

}  // namespace

BENCHMARK_MAIN();
