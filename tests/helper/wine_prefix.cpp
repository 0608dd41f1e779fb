#include "wine_prefix.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace pelko::helper::testing {
namespace {

using namespace std::chrono_literals;
using pelko::testing::ChildOptions;
using pelko::testing::ChildProcess;

std::vector<std::string> nulSeparated(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> items;
    for (std::string item; std::getline(in, item, '\0');) items.push_back(item);
    return items;
}

std::string describe(const WinePrefix::Result &r) {
    std::string text = r.status ? (r.status->exited ? "exit code " + std::to_string(r.status->code)
                                                    : "signal " + std::to_string(r.status->signal))
                                : std::string("no end within the limit");
    return text + "; stdout: " + r.out + "; stderr: " + r.err;
}

}  // namespace

WinePrefix::WinePrefix() { std::filesystem::create_directories(files()); }

WinePrefix::~WinePrefix() {
    endEverything();
    if (!_socketDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(_socketDir, ec);
    }
}

ChildOptions WinePrefix::options() const {
    ChildOptions o;
    o.env = {"WINEPREFIX=" + (_dir / "prefix").string(),
             // Wine's diagnostics off; no downloads of add-ons, no desktop menu entries.
             "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe="};
    // No windows: the programs run here are all console or service programs.
    o.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    return o;
}

std::optional<std::string> WinePrefix::startServer() {
    _server.emplace();
    // In the foreground, so that it is our child and its end can be waited for;
    // persistent, so that services outlive the commands that started them.
    if (!_server->start(kWineServer, {"--foreground", "--persistent"}, options()))
        return "cannot start " + std::string(kWineServer) + ": " + _server->error();
    return std::nullopt;
}

std::optional<std::string> WinePrefix::create() {
    if (::access(kWine, X_OK) != 0 || ::access(kWineServer, X_OK) != 0)
        return std::string("Wine is missing (") + kWine + "): scripts/deps installs it";
    std::filesystem::create_directories(_dir / "prefix");
    if (auto error = startServer()) return error;
    const auto boot = run({"wineboot", "--init"}, 120s);
    if (!boot.status || !boot.status->exited || boot.status->code != 0)
        return "wineboot --init failed: " + describe(boot);
    return std::nullopt;
}

WinePrefix::Result WinePrefix::run(const std::vector<std::string> &args, std::chrono::milliseconds limit) {
    ChildProcess p;
    Result r;
    if (!p.start(kWine, args, options())) {
        r.err = p.error();
        return r;
    }
    r.status = p.waitForExit(limit);
    if (!r.status) p.terminate(500ms);
    r.out = p.stdoutText();
    r.err = p.stderrText();
    return r;
}

bool WinePrefix::start(ChildProcess &process, const std::vector<std::string> &args) {
    return process.start(kWine, args, options());
}

bool WinePrefix::setSystemVariable(const std::string &name, const std::string &value) {
    const auto r = run({"reg", "add", R"(HKLM\System\CurrentControlSet\Control\Session Manager\Environment)", "/v",
                        name, "/d", value, "/f"});
    return r.status && r.status->exited && r.status->code == 0;
}

std::optional<std::string> WinePrefix::restart() {
    endEverything();
    return startServer();
}

void WinePrefix::endEverything() {
    if (!_server) return;
    // The server works in a folder of its own below the temp folder, which it
    // leaves behind.
    std::error_code ec;
    const auto cwd = std::filesystem::read_symlink("/proc/" + std::to_string(_server->pid()) + "/cwd", ec);
    if (!ec && cwd.parent_path().filename().string().starts_with("wine-")) _socketDir = cwd.parent_path();
    // Ends every process of this prefix, and its server: by the prefix, so
    // nothing of other Wine users on the machine is touched.
    ChildProcess kill;
    if (kill.start(kWineServer, {"--kill"}, options())) kill.waitForExit(10s);
    if (!_server->waitForExit(10s)) _server->terminate(1s);
    _server.reset();
}

std::vector<pid_t> WinePrefix::processesOf(const std::filesystem::path &program) const {
    // Wine shows a Windows process's command line in place of its own.
    const std::string image = windowsPath(program);
    const std::string prefix = "WINEPREFIX=" + (_dir / "prefix").string();
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto argv = nulSeparated(entry.path() / "cmdline");
        if (argv.empty() || argv.front() != image) continue;
        const auto env = nulSeparated(entry.path() / "environ");
        if (std::find(env.begin(), env.end(), prefix) != env.end()) pids.push_back(std::stoi(name));
    }
    return pids;
}

std::string WinePrefix::windowsPath(const std::filesystem::path &path) {
    std::string text = "Z:" + std::filesystem::absolute(path).string();
    for (char &c : text)
        if (c == '/') c = '\\';
    return text;
}

}  // namespace pelko::helper::testing
