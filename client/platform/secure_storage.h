#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Why a secure-storage call failed. `unusable` means the store itself cannot
// be used (no service, locked, denied): callers must then fail, never fall back
// to a plain file.
struct SecureError {
    enum class Kind { notFound, unusable };
    Kind kind = Kind::unusable;
    QString message;  // unusable: the reason
};

// The operating system's store for secrets (the session keys of the gateway).
// Every call answers asynchronously.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    virtual QCoro::Task<Result<QString, SecureError>> read(QString name) = 0;
    virtual QCoro::Task<Result<void, SecureError>> write(QString name, QString secret) = 0;
    // Removing a secret that is not there is ok.
    virtual QCoro::Task<Result<void, SecureError>> remove(QString name) = 0;
};
