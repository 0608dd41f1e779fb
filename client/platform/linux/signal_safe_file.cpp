#include "platform/signal_safe_file.h"

#include <cerrno>
#include <cstdio>  // renameat
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SignalSafeFile {

namespace {

bool writeAll(int fd, const char *data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

}  // namespace

bool writeAt(int dirFd, const char *name, const char *data, std::size_t size, Flush flush) noexcept {
    const std::size_t nameLength = std::strlen(name);
    if (dirFd < 0 || nameLength == 0 || nameLength > 200) return false;
    // ".<name>.tmp": hidden, and without the marker extension, so a reader
    // listing the folder never takes a half-written file for a marker.
    char temp[208];
    temp[0] = '.';
    std::memcpy(temp + 1, name, nameLength);
    std::memcpy(temp + 1 + nameLength, ".tmp", 5);

    const int fd = ::openat(dirFd, temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data, size) && (flush == Flush::later || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::renameat(dirFd, temp, dirFd, name) == 0;
    if (!ok) {
        ::unlinkat(dirFd, temp, 0);
        return false;
    }
    if (flush == Flush::now) ::fsync(dirFd);  // the new name itself must reach the disk
    return true;
}

bool syncAt(int dirFd, const char *name) noexcept {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ::fsync(dirFd) == 0 && ok;
}

}  // namespace SignalSafeFile
