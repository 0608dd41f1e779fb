#include "platform/keychain_secure_storage.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A keychain that never answers must not hold a sign-in forever.
constexpr auto kJobLimit = 15s;

SecureResult fromJob(const QKeychain::Job &job) {
    SecureResult r;
    switch (job.error()) {
    case QKeychain::NoError:
        break;
    case QKeychain::EntryNotFound:
        r.status = SecureResult::Status::notFound;
        break;
    default:
        r.status = SecureResult::Status::unusable;
        r.error = job.errorString();
        break;
    }
    return r;
}

template <class JobT>
QCoro::Task<SecureResult> runJob(std::unique_ptr<JobT> job) {
    job->setAutoDelete(false);
    job->start();
    const auto done = co_await qCoro(job.get(), &QKeychain::Job::finished, kJobLimit);
    if (!done) co_return SecureResult{SecureResult::Status::unusable, {}, QStringLiteral("secure storage timed out")};
    co_return fromJob(*job);
}

}  // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : _service(std::move(service)) {}

QCoro::Task<SecureResult> KeychainSecureStorage::read(QString name) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(_service);
    job->setKey(name);
    auto *raw = job.get();
    job->setAutoDelete(false);
    job->start();
    const auto done = co_await qCoro(raw, &QKeychain::Job::finished, kJobLimit);
    if (!done) co_return SecureResult{SecureResult::Status::unusable, {}, QStringLiteral("secure storage timed out")};
    SecureResult r = fromJob(*raw);
    if (r.ok()) r.value = raw->textData();
    co_return r;
}

QCoro::Task<SecureResult> KeychainSecureStorage::write(QString name, QString secret) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(_service);
    job->setKey(name);
    job->setTextData(secret);
    co_return co_await runJob(std::move(job));
}

QCoro::Task<SecureResult> KeychainSecureStorage::remove(QString name) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(_service);
    job->setKey(name);
    SecureResult r = co_await runJob(std::move(job));
    if (r.status == SecureResult::Status::notFound) r.status = SecureResult::Status::ok;
    co_return r;
}
