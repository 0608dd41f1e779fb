#pragma once

// The single-instance lock: an exclusive, non-blocking lock on the whole lock
// file ("PelkoClient.lock" in the home directory), held by the process until
// it ends. The file is opened close-on-exec, so a child program (the engine)
// never inherits it; the operating system releases the lock when the process
// ends, however it ends.

#include <QString>

class SingleInstanceLock {
public:
    // The process's lock.
    static SingleInstanceLock &instance();

    // True when this process holds the lock on `path` now (also when it
    // already held it); false when another process holds it or the file
    // cannot be created, opened or locked. Never blocks, never throws.
    bool acquire(const QString &path);
    [[nodiscard]] bool held() const { return _fd >= 0; }

private:
    SingleInstanceLock() = default;
    int _fd = -1;  // kept open for the life of the process
    QString _path;
};
