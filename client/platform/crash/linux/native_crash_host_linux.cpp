#include "platform/crash/native_crash_host.h"

#include "platform/alt_signal_stack.h"
#include "platform/signal_safe_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace NativeCrashHost {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::uintptr_t kStackOverflowReach = 64 * 1024;

// Everything the handler needs is prepared at install time: it may not
// allocate, lock or format through the C library.
int g_dirFd = -1;
char g_sessionLines[512];  // "schema=1\nsession_id=<ms>_<pid>\n"
std::size_t g_sessionLinesSize = 0;
char g_identityLines[512];  // "app_version=…\ntelemetry_environment=…\n"
std::size_t g_identityLinesSize = 0;
char g_pidText[24];
std::atomic<bool> g_installed{false};
std::atomic<int> g_handling{0};
volatile std::sig_atomic_t g_fatalRecorded = 0;
alignas(16) char g_altStack[64 * 1024];
char g_marker[2048];

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

// A fixed-size text buffer that silently stops at its end.
struct Writer {
    char *data;
    std::size_t capacity;
    std::size_t size = 0;

    void put(const char *text, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n && size < capacity; ++i) data[size++] = text[i];
    }
    void put(const char *text) noexcept { put(text, std::strlen(text)); }
    void putDecimal(std::uint64_t v) noexcept {
        char digits[24];
        std::size_t n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) put(&digits[--n], 1);
    }
    void putHex(std::uint64_t v) noexcept {
        char digits[20];
        std::size_t n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 0xf];
            v >>= 4;
        } while (v != 0);
        put("0x");
        while (n > 0) put(&digits[--n], 1);
    }
    // A value on one line: line breaks would start a new key.
    void putValue(const std::string &text) noexcept {
        const std::size_t n = text.size() < 200 ? text.size() : 200;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = text[i];
            put(c == '\n' || c == '\r' ? " " : &c, 1);
        }
    }
};

std::uint64_t nowMs() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1'000'000u;
}

const char *exceptionCode(int signal, const siginfo_t *info, std::uintptr_t sp) noexcept {
    switch (signal) {
    case SIGSEGV: {
        const auto addr = reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr);
        const std::uintptr_t distance = addr > sp ? addr - sp : sp - addr;
        return sp != 0 && addr != 0 && distance <= kStackOverflowReach ? "0xc00000fd" : "0xc0000005";
    }
    case SIGBUS:
        return "0xc0000005";
    case SIGILL:
        return "0xc000001d";
    case SIGFPE:
        return "0xc0000094";
    default:
        return "0xc0000409";  // SIGABRT
    }
}

void registers(const void *context, std::uintptr_t &pc, std::uintptr_t &sp) noexcept {
    pc = 0;
    sp = 0;
    if (context == nullptr) return;
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    pc = std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
    sp = std::uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    pc = std::uintptr_t(uc->uc_mcontext.pc);
    sp = std::uintptr_t(uc->uc_mcontext.sp);
#else
    (void)uc;
#endif
}

bool parseHex(const char *&p, const char *end, std::uint64_t &out) noexcept {
    out = 0;
    const char *start = p;
    for (; p < end; ++p) {
        const char c = *p;
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else break;
        out = out * 16 + digit;
    }
    return p != start;
}

void skipField(const char *&p, const char *end) noexcept {
    while (p < end && *p != ' ') ++p;
    while (p < end && *p == ' ') ++p;
}

struct ModuleHit {
    bool found = false;
    const char *name = nullptr;  // points into the caller's line buffer
    std::size_t nameSize = 0;
    std::uint64_t offset = 0;
};

// One line of /proc/self/maps: "start-end perms offset dev inode path".
ModuleHit matchMapsLine(const char *line, std::size_t size, std::uintptr_t pc) noexcept {
    ModuleHit hit;
    const char *p = line;
    const char *end = line + size;
    std::uint64_t start = 0;
    std::uint64_t stop = 0;
    std::uint64_t fileOffset = 0;
    if (!parseHex(p, end, start) || p >= end || *p != '-') return hit;
    ++p;
    if (!parseHex(p, end, stop) || pc < start || pc >= stop) return hit;
    skipField(p, end);  // to perms
    skipField(p, end);  // to offset
    if (!parseHex(p, end, fileOffset)) return hit;
    skipField(p, end);  // to dev
    skipField(p, end);  // to inode
    skipField(p, end);  // to path
    hit.found = true;
    hit.offset = pc - start + fileOffset;
    const char *base = p;
    for (const char *q = p; q < end; ++q)
        if (*q == '/') base = q + 1;
    hit.name = base;
    hit.nameSize = std::size_t(end - base);
    return hit;
}

// Finds the mapping that holds `pc` and writes "module=" and "module_offset="
// lines for it; nothing when it cannot be found.
void putModule(Writer &w, std::uintptr_t pc) noexcept {
    if (pc == 0) return;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char chunk[4096];
    char line[1024];
    std::size_t lineSize = 0;
    bool overlong = false;
    ModuleHit hit;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n && !hit.found; ++i) {
            if (chunk[i] != '\n') {
                if (lineSize < sizeof line) line[lineSize++] = chunk[i];
                else overlong = true;
                continue;
            }
            if (!overlong) hit = matchMapsLine(line, lineSize, pc);
            lineSize = 0;
            overlong = false;
        }
        if (hit.found) break;
    }
    ::close(fd);
    if (!hit.found) return;
    if (hit.nameSize > 0) {
        w.put("module=");
        w.put(hit.name, hit.nameSize);
        w.put("\n");
    }
    w.put("module_offset=");
    w.putHex(hit.offset);
    w.put("\n");
}

void writeCrashMarker(int signal, const siginfo_t *info, const void *context) noexcept {
    std::uintptr_t pc = 0;
    std::uintptr_t sp = 0;
    registers(context, pc, sp);
    const std::uint64_t ms = nowMs();

    Writer w{g_marker, sizeof g_marker};
    w.put(g_sessionLines, g_sessionLinesSize);
    w.put("occurred_at_ms=");
    w.putDecimal(ms);
    w.put("\n");
    w.put(g_identityLines, g_identityLinesSize);
    w.put("exception_code=");
    w.put(exceptionCode(signal, info, sp));
    w.put("\n");
    putModule(w, pc);
    w.put("has_minidump=0\n");

    char name[128];
    Writer n{name, sizeof name - 1};
    n.put("windows_native_crash_v1_");
    n.putDecimal(ms);
    n.put("_");
    n.put(g_pidText);
    n.put(".txt");
    name[n.size] = '\0';
    SignalSafeFile::writeAt(g_dirFd, name, w.data, w.size);
}

void onFatalSignal(int signal, siginfo_t *info, void *context) {
    const int savedErrno = errno;
    // One marker per death: a second fault (another thread, or this handler
    // itself failing) goes straight on to the default action.
    if (g_handling.exchange(1) == 0 && !(signal == SIGABRT && g_fatalRecorded != 0))
        writeCrashMarker(signal, info, context);
    // SA_RESETHAND restored the default action. The signal is blocked while
    // the handler runs, so it is delivered, and ends the process, on return.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = savedErrno;
}

// The session marker's name, for the flush that follows it off this thread.
char g_sessionName[128];

void *flushSessionMarker(void *) {
    AltSignalStack::ensureForThisThread();
    SignalSafeFile::syncAt(g_dirFd, g_sessionName);
    return nullptr;
}

// The marker is in place when install() returns; waiting for the disk as well
// held the start up by a few to tens of milliseconds on a busy disk, so the
// flush runs on a thread of its own. A crash of the process cannot lose the
// marker meanwhile; only the power going away in that moment can.
void flushSessionMarkerInBackground() {
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, flushSessionMarker, nullptr) == 0) ::pthread_detach(thread);
    else flushSessionMarker(nullptr);
}

bool writeSessionMarker(std::uint64_t ms) {
    char text[1024];
    Writer w{text, sizeof text};
    w.put(g_sessionLines, g_sessionLinesSize);
    w.put("occurred_at_ms=");
    w.putDecimal(ms);
    w.put("\n");
    w.put(g_identityLines, g_identityLinesSize);

    Writer n{g_sessionName, sizeof g_sessionName - 1};
    n.put("windows_native_session_v1_");
    n.putDecimal(ms);
    n.put("_");
    n.put(g_pidText);
    n.put(".txt");
    g_sessionName[n.size] = '\0';
    return SignalSafeFile::writeAt(g_dirFd, g_sessionName, text, w.size, SignalSafeFile::Flush::later);
}

}  // namespace

InstallOutcome install(const Options &options) {
    if (g_installed.exchange(true)) return InstallOutcome::alreadyInstalled;

    std::error_code ec;
    std::filesystem::create_directories(options.crashDirectory, ec);
    const int dirFd = ::open(options.crashDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (ec || dirFd < 0) {
        if (dirFd >= 0) ::close(dirFd);
        g_installed = false;
        return InstallOutcome::directoryUnusable;
    }
    ::fchmod(dirFd, S_IRWXU);
    g_dirFd = dirFd;

    const std::uint64_t sessionMs = nowMs();
    Writer pid{g_pidText, sizeof g_pidText - 1};
    pid.putDecimal(std::uint64_t(::getpid()));
    g_pidText[pid.size] = '\0';

    Writer session{g_sessionLines, sizeof g_sessionLines};
    session.put("schema=1\nsession_id=");
    session.putDecimal(sessionMs);
    session.put("_");
    session.put(g_pidText);
    session.put("\n");
    g_sessionLinesSize = session.size;

    Writer identity{g_identityLines, sizeof g_identityLines};
    identity.put("app_version=");
    identity.putValue(options.appVersion);
    identity.put("\ntelemetry_environment=");
    identity.putValue(options.telemetryEnvironment);
    identity.put("\n");
    g_identityLinesSize = identity.size;

    const bool sessionWritten = writeSessionMarker(sessionMs);

    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof g_altStack;
    ::sigaltstack(&alt, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) ::sigaction(s, &action, nullptr);

    if (sessionWritten) flushSessionMarkerInBackground();
    return sessionWritten ? InstallOutcome::installed : InstallOutcome::noSessionMarker;
}

void noteFatalRecorded() noexcept { g_fatalRecorded = 1; }

}  // namespace NativeCrashHost
