/*
 * Keeps secrets in a hash and lets each call wait one turn of the event loop before it looks at
 * the failure switches, so a switch set between the call and its resumption still counts.
 */
#include "support/memory_secure_storage.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace pelko::testing {

namespace {
// Yields to the event loop once, as the real store answers later.
QCoro::Task<void> later() {
    QTimer t;
    t.setSingleShot(true);
    t.start(std::chrono::milliseconds(0));
    co_await t;
}
SecureError unusable() { return {SecureError::Kind::unusable, QStringLiteral("secure storage locked")}; }
}  // namespace

QCoro::Task<Result<QString, SecureError>> MemorySecureStorage::read(QString name) {
    co_await later();
    if (_unusable) co_return unusable();
    if (!_entries.contains(name)) co_return SecureError{SecureError::Kind::notFound, {}};
    co_return _entries.value(name);
}

QCoro::Task<Result<void, SecureError>> MemorySecureStorage::write(QString name, QString secret) {
    co_await later();
    // Below zero means no limit. After failWritesAfter(2) the count goes 2, 1, 0 and the third
    // write fails; reads and removals still work.
    if (_unusable || _writesLeft == 0) co_return unusable();
    if (_writesLeft > 0) --_writesLeft;
    _entries.insert(name, secret);
    co_return Result<void, SecureError>::success();
}

QCoro::Task<Result<void, SecureError>> MemorySecureStorage::remove(QString name) {
    co_await later();
    if (_unusable) co_return unusable();
    // Removing a name that isn't stored succeeds too.
    _entries.remove(name);
    co_return Result<void, SecureError>::success();
}

}  // namespace pelko::testing
