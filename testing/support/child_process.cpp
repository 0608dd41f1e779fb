/*
 * Runs a program as a child process, with its output going to files in a private temporary
 * directory, and reports how it ended. Starting forks and waits until the new program has either
 * been executed or reported an error; from then on the state is polled without blocking. The first
 * successful wait stores the exit status, and the other methods consult it before they touch the
 * process id. Because output goes to files rather than pipes, a child can't stall on a full pipe
 * and its text can be read during and after the run.
 */
#include "support/child_process.h"
#include "support/wait_until.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pelko::testing {
namespace {

using namespace std::chrono_literals;

// A normal exit with code 3 gives exited and code 3; a death by SIGKILL leaves exited unset and
// gives signal 9.
ExitStatus decode(int raw) {
    ExitStatus s;
    if (WIFEXITED(raw)) {
        s.exited = true;
        s.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        s.signal = WTERMSIG(raw);
    }
    return s;
}

// A file that doesn't exist yet reads as empty text, so waitForText can start polling before the
// child has created it.
std::string slurp(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool waitForText(const std::filesystem::path &p, const std::string &text, std::chrono::milliseconds limit) {
    return waitUntil([&] { return slurp(p).find(text) != std::string::npos; }, limit);
}

std::vector<std::string> childEnvironment(const ChildOptions &o) {
    std::vector<std::string> env;
    auto nameOf = [](const std::string &kv) { return kv.substr(0, kv.find('=')); };
    // An inherited variable is left out if it is to be unset or is given a new value, so the child
    // doesn't see both the old and the new entry. Unsetting doesn't affect the options' own
    // entries, which are all appended below.
    auto dropped = [&](const std::string &name) {
        for (const auto &u : o.unsetEnv)
            if (u == name) return true;
        for (const auto &kv : o.env)
            if (nameOf(kv) == name) return true;
        return false;
    };
    // environ itself can be null, for instance after clearenv().
    for (char **e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string kv(*e);
        if (!dropped(nameOf(kv))) env.push_back(std::move(kv));
    }
    env.insert(env.end(), o.env.begin(), o.env.end());
    return env;
}

}  // namespace

ChildProcess::~ChildProcess() {
    // The child has to end before its output directory is removed. The error_code overload below
    // keeps a failed removal from throwing out of the destructor.
    if (_pid > 0 && !_status) terminate(500ms);
    if (!_outDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(_outDir, ec);
    }
}

bool ChildProcess::start(const std::filesystem::path &program, const std::vector<std::string> &args,
                         const ChildOptions &options) {
    // One object runs one child: the id stays set after the exit, so a second start is refused.
    if (_pid > 0) {
        _error = "already started";
        return false;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "pelko-child-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) {
        _error = "mkdtemp failed";
        return false;
    }
    _outDir = dir;
    const std::string outPath = (_outDir / "stdout").string();
    const std::string errPath = (_outDir / "stderr").string();

    // Everything the child needs is prepared before fork: after it, only
    // async-signal-safe calls are allowed in a multi-threaded parent.
    std::vector<std::string> argStore;
    argStore.push_back(program.string());
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // These pointers refer to the strings in argStore, so it must not change from here until
    // execve. The same holds for envStore.
    for (auto &a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = childEnvironment(options);
    std::vector<char *> envp;
    for (auto &e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string workDir = options.workingDir.string();
    // execve doesn't search PATH, and a relative path is resolved after the chdir, from the
    // child's working directory.
    const std::string path = program.string();

    int errPipe[2];
    // Reports start errors to the parent. Close-on-exec shuts the child's write end when execve
    // succeeds, so the parent reads end of file; a failed chdir or execve sends its errno instead.
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        _error = std::strerror(errno);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        _error = std::strerror(errno);
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        return false;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        // Opened before the user changes, since mkdtemp made the directory accessible to its owner
        // only.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int devnull = ::open("/dev/null", O_RDONLY);
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        if (out < 0 || err < 0 || devnull < 0) _exit(127);
        ::dup2(devnull, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) {
            // Saved at once because the write could overwrite errno.
            const int e = errno;
            (void)!::write(errPipe[1], &e, sizeof e);
            _exit(127);
        }
        // Groups are changed before the user, because a process that has given up root may no
        // longer change them.
        if (options.gid && (::setgroups(0, nullptr) != 0 || ::setgid(*options.gid) != 0)) _exit(126);
        if (options.uid && ::setuid(*options.uid) != 0) _exit(126);
        ::execve(path.c_str(), argv.data(), envp.data());
        const int e = errno;
        (void)!::write(errPipe[1], &e, sizeof e);
        _exit(127);
    }
    ::close(errPipe[1]);
    int childErrno = 0;
    // Blocks until the child sends an error or closes its end. The parent's own write end has to
    // be closed first, or end of file would never come.
    const ssize_t n = ::read(errPipe[0], &childErrno, sizeof childErrno);
    ::close(errPipe[0]);
    // Set even when the start failed, so that the wait below can collect the ended child.
    _pid = pid;
    if (n == static_cast<ssize_t>(sizeof childErrno)) {
        _error = std::string("cannot start ") + path + ": " + std::strerror(childErrno);
        waitForExit(2000ms);
        return false;
    }
    return true;
}

bool ChildProcess::running() {
    if (_pid <= 0 || _status) return false;
    int raw = 0;
    // WNOHANG returns 0 while the child runs. Once it returns the id the child has been reaped and
    // can't be waited for again, so the status is stored at that moment.
    const pid_t r = ::waitpid(_pid, &raw, WNOHANG);
    if (r == _pid) {
        _status = decode(raw);
        return false;
    }
    return true;
}

// Empty means that the limit passed or that nothing was started.
std::optional<ExitStatus> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
    if (_status || _pid <= 0) return _status;
    if (waitUntil([this] { return !running(); }, limit, 5ms)) return _status;
    return std::nullopt;
}

// Asks with SIGTERM, then forces with SIGKILL, which can't be caught, so the last wait needs no
// limit. A child that has already ended just yields its status.
ExitStatus ChildProcess::terminate(std::chrono::milliseconds grace) {
    if (_pid <= 0) return {};
    if (!running()) return *_status;
    ::kill(_pid, SIGTERM);
    if (auto s = waitForExit(grace)) return *s;
    ::kill(_pid, SIGKILL);
    int raw = 0;
    while (::waitpid(_pid, &raw, 0) < 0 && errno == EINTR) {}
    _status = decode(raw);
    return *_status;
}

void ChildProcess::sendSignal(int signal) {
    // After reaping, the kernel may give the id to another process, so nothing is sent once a
    // status is stored.
    if (_pid > 0 && !_status) ::kill(_pid, signal);
}

std::string ChildProcess::stdoutText() const { return _outDir.empty() ? std::string() : slurp(_outDir / "stdout"); }
std::string ChildProcess::stderrText() const { return _outDir.empty() ? std::string() : slurp(_outDir / "stderr"); }

bool ChildProcess::waitForStdout(const std::string &text, std::chrono::milliseconds limit) const {
    return !_outDir.empty() && waitForText(_outDir / "stdout", text, limit);
}
bool ChildProcess::waitForStderr(const std::string &text, std::chrono::milliseconds limit) const {
    return !_outDir.empty() && waitForText(_outDir / "stderr", text, limit);
}

bool processAlive(pid_t pid) {
    if (::kill(pid, 0) != 0) return false;
    // A zombie still answers kill(0); it has ended all the same.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name is in parentheses and may contain some itself, so the last one counts. In
    // "42 (my prog) Z 1" it is at 11 and the state at 13. If the line can't be read, the answer
    // from kill stands.
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

// Polls rather than using waitpid, so it also works for processes that aren't direct children,
// such as a child's own children.
bool waitForProcessGone(pid_t pid, std::chrono::milliseconds limit) {
    return waitUntil([pid] { return !processAlive(pid); }, limit);
}

}  // namespace pelko::testing
