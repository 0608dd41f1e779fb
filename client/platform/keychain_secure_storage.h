#pragma once

#include "platform/secure_storage.h"

// Secure storage through QtKeychain (the Secret Service on Linux, the
// credential store on Windows). One service name groups the client's secrets.
class KeychainSecureStorage final : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service);
    QCoro::Task<Result<QString, SecureError>> read(QString name) override;
    QCoro::Task<Result<void, SecureError>> write(QString name, QString secret) override;
    QCoro::Task<Result<void, SecureError>> remove(QString name) override;

private:
    QString _service;
};
