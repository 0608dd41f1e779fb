#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "service/hub/hub_settings.h"
#include "service/hub/program_file.h"

namespace pelko::helper {
namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

// MFD_EXEC: an in-memory file that may be started, also where the system
// makes such files non-executable unless asked.
constexpr unsigned kMemoryFileExec = 0x0010U;

UniqueHandle memoryFile(const char *name) {
    int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING | kMemoryFileExec);
    // Kernels before 6.3 know no such flag, and make every such file executable.
    if (fd < 0 && errno == EINVAL) fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    return UniqueHandle(fd);
}

// What the copier tells the service: 0 and the mode the copy gets, or why
// the program was not copied.
struct CopyReport {
    int error = 0;
    mode_t mode = 0;
};

// The forked process that copies the program into the in-memory file with
// the caller's rights: it takes the caller's account and groups (and with
// them loses root's capabilities and becomes undumpable, so the caller can
// neither trace it nor take its descriptors), opens the file and copies it.
// Only system calls from its start on.
struct Copier {
    const char *path;
    const CallerRights::Account *account;  // none: the service's own rights
    int copy;
    int report;
    char *buffer;
    std::size_t bufferSize;

    [[noreturn]] void run() const {
        // It keeps none of the service's other descriptors (sockets, other
        // copies, other copiers' reports) while it runs as the caller.
        const unsigned low = static_cast<unsigned>(std::min(copy, report));
        const unsigned high = static_cast<unsigned>(std::max(copy, report));
        if (low > 3) ::syscall(SYS_close_range, 3U, low - 1, 0U);
        if (high > low + 1) ::syscall(SYS_close_range, low + 1, high - 1, 0U);
        ::syscall(SYS_close_range, high + 1, ~0U, 0U);
        if (account != nullptr && (::syscall(SYS_setgroups, account->groups.size(), account->groups.data()) != 0 ||
                                   ::syscall(SYS_setresgid, account->gid, account->gid, account->gid) != 0 ||
                                   ::syscall(SYS_setresuid, account->uid, account->uid, account->uid) != 0))
            fail(errno);
        // Located first without opening it: opening a device or a FIFO can act
        // on it, so only a regular file is opened for reading.
        const int located = ::open(path, O_PATH | O_CLOEXEC);
        if (located < 0) fail(errno);
        struct stat st {};
        if (::fstat(located, &st) != 0) fail(errno);
        if (!S_ISREG(st.st_mode)) fail(EINVAL);
        if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxProgramFileBytes) fail(EFBIG);
        char reopen[32] = "/proc/self/fd/";
        appendNumber(reopen, located);
        const int file = ::open(reopen, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (file < 0) fail(errno);
        // The copy may be started where the file could have been: not from a
        // file system mounted without that right, nor without an execute bit.
        struct statfs fs {};
        const bool noexec = ::fstatfs(file, &fs) == 0 && (fs.f_flags & ST_NOEXEC) != 0;
        const mode_t mode = st.st_mode & (noexec ? 0666 : 0777);
        std::uint64_t total = 0;
        for (;;) {
            const ssize_t n = ::read(file, buffer, bufferSize);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno);
            if (n == 0) break;
            // A file someone keeps appending to is not read without end.
            total += static_cast<std::uint64_t>(n);
            if (total > kMaxProgramFileBytes) fail(EFBIG);
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(copy, buffer + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) fail(w < 0 ? errno : EIO);
                done += w;
            }
        }
        tell(CopyReport{0, mode});
        ::_exit(0);
    }

    [[noreturn]] void fail(int error) const {
        tell(CopyReport{error != 0 ? error : EIO, 0});
        ::_exit(1);
    }

    void tell(const CopyReport &r) const { (void)!::write(report, &r, sizeof r); }

    static void appendNumber(char *text, int number) {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (*text != '\0') ++text;
        while (count > 0) *text++ = digits[--count];
        *text = '\0';
    }
};

// A process started from an in-memory file by its descriptor takes that
// file's name, "memfd:...", as its own; started by a path, the path's last
// part. So the copy is started through a link named as the program, in a new
// folder only the service may enter, to the copy among the descriptors of the
// process that follows the link: the one that starts it, which holds the
// descriptor under the same number.
std::optional<ScratchEntry> linkTo(int copy, const std::string &name) {
    const char *temp = std::getenv("TMPDIR");
    std::string folder = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/pelko-engine-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) return std::nullopt;
    ScratchEntry link(folder, folder + "/" + name);
    const std::string target = "/proc/self/fd/" + std::to_string(copy);
    if (::symlink(target.c_str(), link.path().c_str()) != 0) return std::nullopt;
    return link;
}

// Reads the copier's report, waiting no longer than `limit`; false when it
// sent none in time (or ended without one).
bool readWithin(int fd, CopyReport &report, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t n;
        do {
            n = ::read(fd, &report, sizeof report);
        } while (n < 0 && errno == EINTR);
        return n == static_cast<ssize_t>(sizeof report);
    }
}

}  // namespace

std::optional<ProgramFile> ProgramFile::open(const std::string &path, const CallerRights &rights) {
    const std::string name = path.substr(path.rfind('/') + 1).substr(0, 200);
    UniqueHandle copy = memoryFile(name.empty() ? "program" : name.c_str());
    if (!copy.valid()) return std::nullopt;
    int reportPipe[2];
    if (::pipe2(reportPipe, O_CLOEXEC) != 0) return std::nullopt;
    UniqueHandle reportRead(reportPipe[0]);
    UniqueHandle reportWrite(reportPipe[1]);

    // Everything the copier needs is ready before fork: in a multi-threaded
    // process only async-signal-safe calls may follow it.
    std::vector<char> buffer(kDigestPieceBytes);
    const Copier copier{path.c_str(),  rights.account ? &*rights.account : nullptr,
                        copy.get(),    reportWrite.get(),
                        buffer.data(), buffer.size()};
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) copier.run();
    reportWrite.reset();

    CopyReport report{};
    const bool reported = readWithin(reportRead.get(), report, kProgramCopyLimit);
    if (!reported) ::kill(pid, SIGKILL);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
    if (!reported || report.error != 0) return std::nullopt;

    // The copier has ended, and with it the one descriptor of the copy that
    // ran as the caller. Sealed, not even the service can change it any more.
    if (::fchmod(copy.get(), report.mode) != 0) return std::nullopt;
    if (::fcntl(copy.get(), F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0)
        return std::nullopt;
    auto link = linkTo(copy.get(), name.empty() || name == "." || name == ".." ? "program" : name);
    if (!link) return std::nullopt;
    return ProgramFile(std::move(*link), std::move(copy));
}

std::string ProgramFile::sha256Hex() const {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
    std::vector<unsigned char> piece(kDigestPieceBytes);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(_file.get(), piece.data(), piece.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        if (EVP_DigestUpdate(ctx.get(), piece.data(), static_cast<std::size_t>(n)) != 1) return {};
        offset += n;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

}  // namespace pelko::helper
