// What the helper reads and starts for a caller: only what the caller could
// read itself, only regular files, and exactly the bytes it hashed, whatever
// the file's owner does to it meanwhile. Runs as root, with callers that drop
// to unprivileged users.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "caller_fixture.h"
#include "service/hub/hub_settings.h"
#include "support/tree_path.h"
#include "support/wait_until.h"

namespace pelko::helper::testing {
namespace {

namespace fs = std::filesystem;

void own(const fs::path &path, uid_t uid, gid_t gid, fs::perms mode) {
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
    fs::permissions(path, mode);
}

// The owner of a copy of the accepted program changes it in place right after
// the helper's one read of it (it is smaller than a piece of the digest),
// before the process is created: what runs is what was hashed.
TEST_F(HelperCallers, AProgramChangedRightAfterItsLastReadIsNotWhatRuns) {
    pelko::testing::TempDir folder;
    own(folder.path(), kNobody, kNobody, fs::perms(0755));
    const auto engine = folder / "engine";
    fs::copy_file(pelko::testing::treePath(HELPER_TEST_CHILD), engine);
    own(engine, kNobody, kNobody, fs::perms(0755));
    const std::string digest = sha256Of(engine);
    ASSERT_LT(fs::file_size(engine), kDigestPieceBytes);
    // The last byte lies in the table of sections, which starting the program
    // does not read: changed, the program still runs.
    char last = 0;
    {
        std::ifstream in(engine, std::ios::binary);
        in.seekg(-1, std::ios::end);
        in.get(last);
    }
    const char changed = static_cast<char>(last ^ 0x5a);

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, engine.c_str(), IN_ACCESS), 0);
    std::atomic<bool> rewritten = false;
    std::thread owner([&] {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) return;
        const int fd = ::open(engine.c_str(), O_WRONLY | O_CLOEXEC);
        rewritten = fd >= 0 && ::pwrite(fd, &changed, 1, static_cast<off_t>(fs::file_size(engine) - 1)) == 1;
        ::close(fd);
    });
    const std::string answer = call({}, "POST", "/start", startBody(engine.string(), "7600"));
    owner.join();
    ::close(watch);
    ASSERT_TRUE(rewritten) << "the helper's read was not seen";
    ASSERT_NE(sha256Of(engine), digest);

    ASSERT_EQ(answer, "200\n");
    ASSERT_TRUE(helper->waitForChild("7600"));
    const int started = helper->childPids("7600").front();
    EXPECT_EQ(sha256Of("/proc/" + std::to_string(started) + "/exe"), digest) << "the changed program runs";
}

// Blocks in opening the FIFO for writing until somebody opens it for reading.
class FifoWriter {
public:
    explicit FifoWriter(fs::path fifo) : _fifo(std::move(fifo)) {
        _thread = std::thread([this] {
            _tid = static_cast<pid_t>(::syscall(SYS_gettid));
            const int fd = ::open(_fifo.c_str(), O_WRONLY | O_CLOEXEC);
            _metReader = true;
            ::close(fd);
        });
    }
    ~FifoWriter() {
        // Opened for reading here, so the writer's open ends.
        const int fd = ::open(_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        _thread.join();
        ::close(fd);
    }
    // Waits until the writer is in its open (openat, 257).
    bool waitForOpen() {
        return pelko::testing::waitUntil(
            [&] {
                if (_tid == 0) return false;
                std::ifstream call("/proc/self/task/" + std::to_string(_tid) + "/syscall");
                std::string number;
                return (call >> number) && number == "257";
            },
            5s);
    }
    [[nodiscard]] bool metReader() const { return _metReader; }

private:
    fs::path _fifo;
    std::atomic<pid_t> _tid = 0;
    std::atomic<bool> _metReader = false;
    std::thread _thread;
};

// A caller's start is read with its own account and groups, and only from a
// regular file; a refusal tells no digest.
TEST_F(HelperCallers, AStartReadsOnlyWhatTheCallerCouldReadAndOnlyRegularFiles) {
    const auto child = pelko::testing::treePath(HELPER_TEST_CHILD);
    pelko::testing::TempDir files;
    own(files.path(), 0, 0, fs::perms(0755));
    const auto rootOnly = files / "root-only";
    fs::copy_file(child, rootOnly);
    own(rootOnly, 0, 0, fs::perms(0700));
    const auto closed = files / "closed";
    fs::create_directory(closed);
    own(closed, 0, 0, fs::perms(0700));
    fs::copy_file(child, closed / "engine");
    const auto fifo = files / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto nobodys = files / "nobodys";
    fs::copy_file(child, nobodys);
    own(nobodys, kNobody, kNobody, fs::perms(0700));
    const auto groups = files / "groups";
    fs::copy_file(child, groups);
    own(groups, 0, kNobody, fs::perms(0750));

    FifoWriter writer(fifo);
    ASSERT_TRUE(writer.waitForOpen());
    struct Case {
        const char *name;
        fs::path path;
        bool starts;
    };
    const Case cases[] = {
        {"a copy only root may read", rootOnly, false},
        {"a copy in a folder only root may enter", closed / "engine", false},
        {"the shadow passwords", "/etc/shadow", false},
        {"a FIFO only root may open", fifo, false},
        {"a device the caller may read", "/dev/null", false},
        {"a folder", files.path(), false},
        {"the caller's own copy", nobodys, true},
        {"a copy the caller's group may read", groups, true},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = std::to_string(7610 + row++);
        const std::string answer = call({}, "POST", "/start", startBody(c.path.string(), key));
        if (c.starts) {
            EXPECT_EQ(answer, "200\n");
            EXPECT_TRUE(helper->waitForChild(key));
        } else {
            EXPECT_EQ(answer, "200\n" + refusal(""));
            EXPECT_TRUE(helper->childPids(key).empty());
        }
    }
    EXPECT_FALSE(writer.metReader()) << "the FIFO was opened";
}

}  // namespace
}  // namespace pelko::helper::testing
