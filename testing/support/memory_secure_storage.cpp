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
SecureResult unusable() { return {SecureResult::Status::unusable, {}, QStringLiteral("secure storage locked")}; }
}  // namespace

QCoro::Task<SecureResult> MemorySecureStorage::read(QString name) {
    co_await later();
    if (_unusable) co_return unusable();
    if (!_entries.contains(name)) co_return SecureResult{SecureResult::Status::notFound, {}, {}};
    co_return SecureResult{SecureResult::Status::ok, _entries.value(name), {}};
}

QCoro::Task<SecureResult> MemorySecureStorage::write(QString name, QString secret) {
    co_await later();
    if (_unusable || _writesLeft == 0) co_return unusable();
    if (_writesLeft > 0) --_writesLeft;
    _entries.insert(name, secret);
    co_return SecureResult{};
}

QCoro::Task<SecureResult> MemorySecureStorage::remove(QString name) {
    co_await later();
    if (_unusable) co_return unusable();
    _entries.remove(name);
    co_return SecureResult{};
}

}  // namespace pelko::testing
