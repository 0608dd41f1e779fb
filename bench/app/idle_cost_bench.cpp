// What the client costs while it sits connected and idle on the dashboard of
// a machine without a graphics card: the real PelkoClient (a fresh guest, its
// own session bus and keyring) against the stand-in gateway and engine on
// loopback, drawing on a virtual X display (Xvfb), where the only OpenGL is
// Mesa's software one. Each row is one way of drawing:
// - GlLlvmpipe: Qt Quick's OpenGL renderer over Mesa's llvmpipe;
// - Software: Qt Quick's software renderer;
// - OwnChoice: what the program picks by itself there (the label is the line
//   it wrote about it).
// Each row waits until the guest has connected by itself and its set-up card
// is gone, then reads the client's processor time over a fixed window as a
// share of one core (utime + stime from /proc) and its resident memory (with
// its anonymous and file-backed parts). The
// X server's share is there too: it copies every frame the client sends to
// the screen. The program's own choice is also read with the connection
// turned off again (Space on the power button, through xdotool). The
// ClosedToTray row closes the window to the tray and reads the client hidden
// for two heartbeat periods one after the other (processor time, wake-ups,
// resident memory at the end of the first) beside a hidden Qt Quick window
// with a tray icon that draws the same way (pelko_tray_anchor), started in
// the same run.

#include "proc_figures.h"
#include "standin_gateway.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/temp_home.h"
#include "support/virtual_display.h"
#include "support/wait_until.h"
#include "support/tree_path.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pelko::testing::ChildOptions;
using pelko::testing::ChildProcess;
using pelko::testing::waitUntil;

constexpr auto kConnectLimit = 60s;
constexpr auto kWarmUpLimit = 30s;
constexpr auto kOffLimit = 20s;
constexpr auto kKeyLimit = 15s;
constexpr auto kExitLimit = 15s;
// After the guest's set-up: its card keeps the outcome up for 3.2 s with a
// spinner, then folds away; the first connection's address check and node
// switch follow, and a switch's notice counts down 5 s at display rate.
constexpr auto kSetUpSettle = 15s;
// After the connection went off: the checks that follow have run.
constexpr auto kOffSettle = 3s;
constexpr auto kWindow = 10s;
// After the close: the frames pause 5 s after the window went away.
constexpr auto kHideSettle = 8s;
// Hidden, the client wakes mostly for its heartbeat (every 45 s, a request
// to the gateway on pooled threads): the average spans one whole period.
constexpr auto kHiddenWindow = 45s;
constexpr auto kOffWindow = 5s;

// The client under a session bus of its own with an unlocked keyring (the
// guest's keys live in the desktop's secret store). Stopped on destruction:
// the client first (its own exit stops the engine), then the wrapper, then
// whatever of theirs is still alive.
class Client {
public:
    explicit Client(std::string program = pelko::testing::treePath(PELKO_CLIENT)) : _program(std::move(program)) {}
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
    ~Client() { stop(); }

    bool start(const std::vector<std::string> &env, std::string &error) {
        ChildOptions options;
        options.env = env;
        options.unsetEnv = {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QUICK_BACKEND",
                            "QSG_RHI_BACKEND", "QT_QPA_PLATFORM",          "LIBGL_ALWAYS_SOFTWARE"};
        if (!_wrapper.start("/usr/bin/dbus-run-session",
                            {"--", "bash", "-c",
                             "printf pelko-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null "
                             "2>&1; exec \"$0\"",
                             _program},
                            options)) {
            error = "the client did not start: " + _wrapper.error();
            return false;
        }
        return true;
    }

    // The client's log (it writes it to its standard output), and everything
    // the session printed, for failures.
    [[nodiscard]] std::string log() const { return _wrapper.stdoutText(); }
    [[nodiscard]] std::string output() const { return _wrapper.stdoutText() + _wrapper.stderrText(); }
    [[nodiscard]] bool running() { return _wrapper.running(); }

    // Waits until the output holds `text`; false when the limit passed or the client ended.
    bool waitFor(const std::string &text, std::chrono::milliseconds limit) {
        return waitUntil([&] { return log().find(text) != std::string::npos || !running(); }, limit, 50ms) &&
               log().find(text) != std::string::npos;
    }

    std::optional<int> pid() {
        if (!_pid && _wrapper.pid() > 0)
            _pid = pelko::bench::descendantNamed(_wrapper.pid(),
                                                 std::filesystem::path(_program).filename().string().substr(0, 15));
        return _pid;
    }

    void stop() {
        if (_wrapper.pid() <= 0) return;
        const std::vector<int> below = pelko::bench::descendants(_wrapper.pid());
        // The wrapper passes no signal on: the client gets it first.
        if (const auto client = pid()) {
            ::kill(*client, SIGTERM);
            (void)pelko::testing::waitForProcessGone(*client, kExitLimit);
        }
        // The wrapper reaps the client and ends its bus by itself.
        (void)_wrapper.waitForExit(2s);
        _wrapper.terminate(2s);
        for (const int p : below)
            if (pelko::testing::processAlive(p)) ::kill(p, SIGKILL);
    }

private:
    std::string _program;
    ChildProcess _wrapper;
    std::optional<int> _pid;
};

struct Figures {
    double cpuPercent = 0;
    double wakeUpsPerSecond = 0;
    // The same by the thread's name, so a profile shows who wakes.
    std::map<std::string, double> wakeUpsPerSecondByThread;
    double rssMb = 0;
    double serverCpuPercent = 0;
    pelko::bench::ResidentParts parts;
};

// The client's and the X server's processor time over the window, and the
// client's resident memory at its end.
std::optional<Figures> idleFigures(int client, int server, std::chrono::seconds window) {
    const auto clientBefore = pelko::bench::cpuTicks(client);
    const auto serverBefore = pelko::bench::cpuTicks(server);
    // Each thread's growth, read every 200 ms so that pooled threads that
    // end within the window still count; a thread new since the last
    // reading counts from its start.
    std::map<int, long long> seen = pelko::bench::contextSwitchesByThread(client);
    std::map<int, std::string> names;
    std::map<std::string, long long> byName;
    long long switches = 0;
    const auto from = Clock::now();
    while (Clock::now() - from < window) {
        std::this_thread::sleep_for(200ms);
        const std::map<int, long long> now = pelko::bench::contextSwitchesByThread(client);
        for (const auto &[tid, count] : now) {
            const auto before = seen.find(tid);
            const long long grown = std::max(0LL, count - (before == seen.end() ? 0 : before->second));
            switches += grown;
            if (!names.contains(tid)) names[tid] = pelko::bench::threadName(client, tid);
            if (grown > 0) byName[names[tid]] += grown;
        }
        seen = now;
    }
    const auto clientAfter = pelko::bench::cpuTicks(client);
    const auto serverAfter = pelko::bench::cpuTicks(server);
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    if (!clientBefore || !clientAfter || !serverBefore || !serverAfter) return std::nullopt;
    std::map<std::string, double> perSecond;
    for (const auto &[name, count] : byName) perSecond[name] = double(count) / seconds;
    return Figures{pelko::bench::cpuPercentOfOneCore(*clientAfter - *clientBefore, seconds),
                   double(switches) / seconds,
                   std::move(perSecond),
                   pelko::bench::rssMb(client),
                   pelko::bench::cpuPercentOfOneCore(*serverAfter - *serverBefore, seconds),
                   pelko::bench::residentParts(client)};
}

// Space on the focused power button, as a user at the keyboard would.
bool pressPowerButton(const std::string &display, std::string &error) {
    ChildProcess key;
    ChildOptions options;
    options.env = {"DISPLAY=" + display};
    if (!key.start("/usr/bin/xdotool",
                   {"search", "--sync", "--onlyvisible", "--name", "^Pelko VPN$", "windowfocus", "--sync", "%1", "key",
                    "--clearmodifiers", "space"},
                   options)) {
        error = "xdotool did not start: " + key.error();
        return false;
    }
    const auto status = key.waitForExit(kKeyLimit);
    if (!status || !status->exited || status->code != 0) {
        error = "xdotool did not press the power button within 15 s: " + key.stderrText();
        return false;
    }
    return true;
}

// A click on the window header's close button (its centre, 24 px in from the
// right edge, 20 px down): the client hides to the tray.
bool pressCloseButton(const std::string &display, std::string &error) {
    ChildProcess click;
    ChildOptions options;
    options.env = {"DISPLAY=" + display};
    if (!click.start("/usr/bin/xdotool",
                     {"search", "--sync", "--onlyvisible", "--name", "^Pelko VPN$", "mousemove", "--window", "%1",
                      "736", "20", "click", "1"},
                     options)) {
        error = "xdotool did not start: " + click.error();
        return false;
    }
    const auto status = click.waitForExit(kKeyLimit);
    if (!status || !status->exited || status->code != 0) {
        error = "xdotool did not click the close button within 15 s: " + click.stderrText();
        return false;
    }
    return true;
}

struct Row {
    std::string error;
    std::string renderer;
    Figures connected;
    std::optional<Figures> off;
    std::optional<Figures> hidden;
    // The heartbeat period after it: the first one still holds what a new
    // connection does once (its connection check and data probe, the day's
    // first retention events), this one only what repeats.
    std::optional<Figures> hiddenLater;
};

Row failed(std::string why) {
    Row row;
    row.error = std::move(why);
    return row;
}

// The line the program writes about how it draws, if it writes one.
std::string rendererLine(const std::string &output) {
    const auto at = output.find("scene graph: ");
    if (at == std::string::npos) return "no renderer reported";
    const auto end = output.find('\n', at);
    return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

enum class After { nothing, off, closed };

Row measure(const std::vector<std::string> &pathEnv, After after) {
    Row row;
    pelko::testing::TempDir dir;
    pelko::bench::StandinGateway gateway;
    if (!gateway.start(dir.path() / "gateway-run")) return failed(gateway.error());
    pelko::testing::VirtualDisplay xvfb;
    if (!xvfb.start("1280x960x24", row.error)) return row;
    const std::string &display = xvfb.name();

    const std::string home = (dir.path() / "home").string();
    std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                    "XDG_CONFIG_HOME=" + home + "/config", "XDG_CACHE_HOME=" + home + "/cache",
                                    "XDG_RUNTIME_DIR=" + home + "/run", "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                    // No helper service: the client starts the engine itself.
                                    "PELKO_HELPER_PORT=" + std::to_string(pelko::testing::freeLoopbackPort()),
                                    gateway.overridesEnv()};
    env.insert(env.end(), pathEnv.begin(), pathEnv.end());
    for (const char *sub : {"data", "config", "cache", "run"})
        std::filesystem::create_directories(std::filesystem::path(home) / sub);
    std::filesystem::permissions(std::filesystem::path(home) / "run", std::filesystem::perms::owner_all);

    Client client;
    if (!client.start(env, row.error)) return row;
    if (!client.waitFor("[safe-start] done: started", kConnectLimit)) {
        row.error = "not connected within 60 s; client output:\n" + client.output();
        return row;
    }
    // A fresh guest's set-up card shows a spinner until the nodes answer or
    // its allowance runs out; idle starts after it.
    if (!waitUntil(
            [&] {
                const std::string out = client.log();
                return out.find("guest warmup: nodes ready") != std::string::npos ||
                       out.find("guest warmup: no ready node") != std::string::npos || !client.running();
            },
            kWarmUpLimit, 50ms) ||
        !client.running()) {
        row.error = "the guest's set-up did not end within 30 s; client output:\n" + client.output();
        return row;
    }
    const auto pid = client.pid();
    if (!pid) return failed("no PelkoClient below the session wrapper");
    row.renderer = rendererLine(client.log());

    std::this_thread::sleep_for(kSetUpSettle);
    const auto connected = idleFigures(*pid, xvfb.pid(), kWindow);
    if (!connected) return failed("the client ended while connected; output:\n" + client.output());
    row.connected = *connected;
    if (after == After::nothing) return row;
    if (after == After::closed) {
        const std::size_t before = client.log().size();
        if (!pressCloseButton(display, row.error)) return row;
        std::this_thread::sleep_for(kHideSettle);
        if (client.log().find("pause", before) == std::string::npos) {
            row.error = "the frames did not pause after the close; client log:\n" + client.log().substr(before);
            return row;
        }
        row.hidden = idleFigures(*pid, xvfb.pid(), kHiddenWindow);
        if (!row.hidden) return failed("the client ended while hidden; output:\n" + client.output());
        row.hiddenLater = idleFigures(*pid, xvfb.pid(), kHiddenWindow);
        if (!row.hiddenLater) return failed("the client ended while hidden; output:\n" + client.output());
        return row;
    }

    const std::size_t before = client.log().size();
    if (!pressPowerButton(display, row.error)) return row;
    // The press asks for the stop; the settling time lets it end.
    if (!waitUntil([&] { return client.log().find("updateStatus called: isStart=false", before) != std::string::npos; },
                   kOffLimit)) {
        row.error = "no stop within 20 s of the power button; client log:\n" + client.log().substr(before);
        return row;
    }
    std::this_thread::sleep_for(kOffSettle);
    row.off = idleFigures(*pid, xvfb.pid(), kOffWindow);
    if (!row.off) return failed("the client ended while off; output:\n" + client.output());
    return row;
}

// The anchor hidden on a display and bus of its own, as the client runs.
std::optional<Figures> anchorHidden(const std::vector<std::string> &pathEnv, std::string &error) {
    pelko::testing::TempDir dir;
    pelko::testing::VirtualDisplay xvfb;
    if (!xvfb.start("1280x960x24", error)) return std::nullopt;
    const std::string home = (dir.path() / "home").string();
    std::filesystem::create_directories(std::filesystem::path(home) / "run");
    std::filesystem::permissions(std::filesystem::path(home) / "run", std::filesystem::perms::owner_all);
    // It draws as the client does there, with Qt Quick's software renderer:
    // OpenGL over the software rasteriser alone holds some 90 MB more.
    std::vector<std::string> env = {"HOME=" + home, "XDG_RUNTIME_DIR=" + home + "/run", "DISPLAY=" + xvfb.name(),
                                    "QT_QPA_PLATFORM=xcb", "QT_QUICK_BACKEND=software"};
    env.insert(env.end(), pathEnv.begin(), pathEnv.end());
    Client anchor(pelko::testing::treePath(PELKO_TRAY_ANCHOR));
    if (!anchor.start(env, error)) return std::nullopt;
    if (!anchor.waitFor("hidden", kConnectLimit)) {
        error = "the anchor did not hide; output:\n" + anchor.output();
        return std::nullopt;
    }
    const auto pid = anchor.pid();
    if (!pid) {
        error = "no anchor below the session wrapper";
        return std::nullopt;
    }
    std::this_thread::sleep_for(kHideSettle);
    auto figures = idleFigures(*pid, xvfb.pid(), kHiddenWindow);
    if (!figures) error = "the anchor ended; output:\n" + anchor.output();
    return figures;
}

void report(benchmark::State &state, const std::vector<std::string> &pathEnv, After after = After::nothing) {
    for (auto _ : state) {
        const Row row = measure(pathEnv, after);
        if (!row.error.empty()) {
            state.SkipWithError(row.error.c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(kWindow).count());
        state.SetLabel(row.renderer);
        state.counters["connected_cpu_pct"] = row.connected.cpuPercent;
        state.counters["connected_rss_MB"] = row.connected.rssMb;
        state.counters["connected_rss_anon_MB"] = row.connected.parts.anonymousMb;
        state.counters["connected_rss_file_MB"] = row.connected.parts.fileMb;
        state.counters["connected_xserver_cpu_pct"] = row.connected.serverCpuPercent;
        if (row.off) {
            state.counters["off_cpu_pct"] = row.off->cpuPercent;
            state.counters["off_rss_MB"] = row.off->rssMb;
        }
        if (row.hidden) {
            state.counters["connected_wakeups_per_s"] = row.connected.wakeUpsPerSecond;
            state.counters["hidden_cpu_pct"] = row.hidden->cpuPercent;
            state.counters["hidden_wakeups_per_s"] = row.hidden->wakeUpsPerSecond;
            state.counters["hidden_rss_MB"] = row.hidden->rssMb;
            state.counters["hidden_rss_anon_MB"] = row.hidden->parts.anonymousMb;
            state.counters["hidden_rss_file_MB"] = row.hidden->parts.fileMb;
            state.counters["hidden_later_cpu_pct"] = row.hiddenLater->cpuPercent;
            state.counters["hidden_later_wakeups_per_s"] = row.hiddenLater->wakeUpsPerSecond;
            for (const auto &[period, figures] :
                 {std::pair{"first", &*row.hidden}, std::pair{"second", &*row.hiddenLater}}) {
                std::string threads;
                for (const auto &[name, rate] : figures->wakeUpsPerSecondByThread)
                    threads += " " + name + "=" + std::to_string(rate);
                std::fprintf(stderr, "hidden, %s heartbeat period, wake-ups a second by thread:%s\n", period,
                             threads.c_str());
            }
            std::string error;
            const auto anchor = anchorHidden(pathEnv, error);
            if (!anchor) {
                state.SkipWithError(error.c_str());
                return;
            }
            state.counters["anchor_hidden_cpu_pct"] = anchor->cpuPercent;
            state.counters["anchor_hidden_wakeups_per_s"] = anchor->wakeUpsPerSecond;
            state.counters["anchor_hidden_rss_MB"] = anchor->rssMb;
            state.counters["anchor_hidden_rss_anon_MB"] = anchor->parts.anonymousMb;
            state.counters["anchor_hidden_rss_file_MB"] = anchor->parts.fileMb;
        }
    }
}

// Mesa's software OpenGL also where a graphics card is, so the rows mean the
// same on every machine.
const std::string kSoftwareGl = "LIBGL_ALWAYS_SOFTWARE=1";

void BM_IdleOnDashboard_GlLlvmpipe(benchmark::State &state) { report(state, {kSoftwareGl, "QSG_RHI_BACKEND=opengl"}); }
void BM_IdleOnDashboard_Software(benchmark::State &state) { report(state, {kSoftwareGl, "QT_QUICK_BACKEND=software"}); }
void BM_IdleOnDashboard_OwnChoice(benchmark::State &state) { report(state, {kSoftwareGl}, After::off); }
void BM_ClosedToTray_OwnChoice(benchmark::State &state) { report(state, {kSoftwareGl}, After::closed); }

BENCHMARK(BM_IdleOnDashboard_GlLlvmpipe)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOnDashboard_Software)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOnDashboard_OwnChoice)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ClosedToTray_OwnChoice)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
