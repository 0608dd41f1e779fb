#include "common/desktop_hooks/lock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock &SingleInstanceLock::instance() {
    static SingleInstanceLock lock;
    return lock;
}

bool SingleInstanceLock::acquire(const QString &path) {
    if (_fd >= 0) return path == _path;
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    // flock belongs to this open file description: no other descriptor of the
    // process (or a fork) releases it by closing, and close-on-exec keeps it
    // out of programs this process starts.
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return false;
    }
    // Emptied only once held: a second instance writes nothing to it.
    if (::ftruncate(fd, 0) != 0) {
        // The content is never read; an unemptied file does not matter.
    }
    _fd = fd;
    _path = path;
    return true;
}
