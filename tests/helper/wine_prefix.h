#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_home.h"

namespace pelko::helper::testing {

// Where Debian's wine64 package puts its programs (they are not on PATH).
inline constexpr const char *kWine = "/usr/lib/wine/wine64";
inline constexpr const char *kWineServer = "/usr/lib/wine/wineserver64";

// One private Wine machine for a test program: its own prefix in a temporary
// folder, served by its own persistent wineserver (so services keep running
// between commands), with Wine's own output kept quiet. Everything it started
// in that prefix is ended when it goes, and nothing outside it is touched.
class WinePrefix {
public:
    struct Result {
        std::optional<pelko::testing::ExitStatus> status;  // none: still running at the limit (then killed)
        std::string out;
        std::string err;
    };

    WinePrefix();
    ~WinePrefix();
    WinePrefix(const WinePrefix &) = delete;
    WinePrefix &operator=(const WinePrefix &) = delete;

    // Starts the server and creates the prefix; the reason when that fails.
    [[nodiscard]] std::optional<std::string> create();

    // Runs a Windows program (a path as Windows sees it, or a program of Wine's
    // own such as "sc") with its arguments to its end, within the limit.
    Result run(const std::vector<std::string> &args, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Starts one without waiting for it.
    [[nodiscard]] bool start(pelko::testing::ChildProcess &process, const std::vector<std::string> &args);

    // Sets a variable of the system environment, which services receive. Like
    // on Windows, services started before are not affected: restart() first.
    [[nodiscard]] bool setSystemVariable(const std::string &name, const std::string &value);
    // Ends every process of the prefix and its server, then starts the server
    // again, as a reboot would; the reason when that fails.
    [[nodiscard]] std::optional<std::string> restart();

    // Process ids of this prefix's processes that run that program.
    [[nodiscard]] std::vector<pid_t> processesOf(const std::filesystem::path &program) const;

    // A folder of the test's own beside the prefix, for the programs it runs.
    [[nodiscard]] std::filesystem::path files() const { return _dir / "files"; }
    // The machine's C: drive.
    [[nodiscard]] std::filesystem::path driveC() const { return _dir / "prefix" / "drive_c"; }
    // How a program inside Wine names this path.
    [[nodiscard]] static std::string windowsPath(const std::filesystem::path &path);

private:
    [[nodiscard]] pelko::testing::ChildOptions options() const;
    [[nodiscard]] std::optional<std::string> startServer();
    void endEverything();

    pelko::testing::TempDir _dir;
    std::optional<pelko::testing::ChildProcess> _server;
    std::filesystem::path _socketDir;  // the server's own folder in the temp folder
};

}  // namespace pelko::helper::testing
