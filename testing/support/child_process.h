#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelko::testing {

struct ChildOptions {
    std::vector<std::string> env;       // "NAME=value" added to (or replacing in) the parent's
    std::vector<std::string> unsetEnv;  // names removed from the child's environment
    std::filesystem::path workingDir;   // empty: the parent's
    std::optional<uid_t> uid;           // run as this user (the parent must be root)
    std::optional<gid_t> gid;
};

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = -1;        // exit code when exited
    int signal = 0;       // the signal otherwise
    friend bool operator==(const ExitStatus &, const ExitStatus &) = default;
};

// A child process whose standard output and error are captured in files, so the
// child never blocks on a full pipe and a test can read them at any time. Every
// wait has a limit; the destructor kills and reaps a child that still runs.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // False (with the reason in error()) when the program cannot be started.
    [[nodiscard]] bool start(const std::filesystem::path &program, const std::vector<std::string> &args,
                             const ChildOptions &options = {});

    [[nodiscard]] pid_t pid() const { return _pid; }
    [[nodiscard]] bool running();
    [[nodiscard]] const std::string &error() const { return _error; }

    // The exit status, or none when the child still runs after the limit.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds limit);

    // SIGTERM, then SIGKILL once the grace period has passed; always reaps.
    ExitStatus terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));
    void sendSignal(int signal);

    [[nodiscard]] std::string stdoutText() const;
    [[nodiscard]] std::string stderrText() const;

    // True once the captured standard output (or error) contains the text.
    bool waitForStdout(const std::string &text, std::chrono::milliseconds limit) const;
    bool waitForStderr(const std::string &text, std::chrono::milliseconds limit) const;

private:
    pid_t _pid = -1;
    std::optional<ExitStatus> _status;
    std::string _error;
    std::filesystem::path _outDir;
};

// True once the process with this id no longer exists (or is a zombie), false
// when it still runs after the limit. For processes that are not our children.
bool waitForProcessGone(pid_t pid, std::chrono::milliseconds limit);
[[nodiscard]] bool processAlive(pid_t pid);

}  // namespace pelko::testing
