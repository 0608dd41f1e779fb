#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The operating system's store for secrets (the session keys of the gateway).
// Every call answers asynchronously. `unusable` means the store itself cannot be
// used (no service, locked, denied): callers must then fail, never fall back to
// a plain file.
struct SecureResult {
    enum class Status { ok, notFound, unusable };
    Status status = Status::ok;
    QString value;  // read: the secret
    QString error;  // unusable: the reason
    [[nodiscard]] bool ok() const { return status == Status::ok; }
};

class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    virtual QCoro::Task<SecureResult> read(QString name) = 0;
    virtual QCoro::Task<SecureResult> write(QString name, QString secret) = 0;
    // Removing a secret that is not there is ok.
    virtual QCoro::Task<SecureResult> remove(QString name) = 0;
};
