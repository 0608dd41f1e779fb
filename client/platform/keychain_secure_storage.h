#pragma once

#include "platform/secure_storage.h"

// Secure storage through QtKeychain (the Secret Service on Linux, the
// credential store on Windows). One service name groups the client's secrets.
class KeychainSecureStorage final : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service);
    QCoro::Task<SecureResult> read(QString name) override;
    QCoro::Task<SecureResult> write(QString name, QString secret) override;
    QCoro::Task<SecureResult> remove(QString name) override;

private:
    QString _service;
};
