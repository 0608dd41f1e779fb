#pragma once

#include "platform/secure_storage.h"

#include <QHash>

namespace pelko::testing {

// Secure storage kept in memory, answering asynchronously like the real one.
// `setUnusable(true)` makes every call fail as a locked or missing keychain does;
// `failWritesAfter(n)` lets n writes pass and fails the rest.
class MemorySecureStorage final : public SecureStorage {
public:
    QCoro::Task<Result<QString, SecureError>> read(QString name) override;
    QCoro::Task<Result<void, SecureError>> write(QString name, QString secret) override;
    QCoro::Task<Result<void, SecureError>> remove(QString name) override;

    void setUnusable(bool unusable) { _unusable = unusable; }
    void failWritesAfter(int writes) { _writesLeft = writes; }
    [[nodiscard]] const QHash<QString, QString> &entries() const { return _entries; }
    QHash<QString, QString> &entries() { return _entries; }

private:
    QHash<QString, QString> _entries;
    bool _unusable = false;
    int _writesLeft = -1;
};

}  // namespace pelko::testing
