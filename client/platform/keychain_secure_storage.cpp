/*
 * Runs each secret operation as one QtKeychain job and waits in a coroutine for its finished
 * signal, for at most 15 seconds. write and remove hand their job to runJob, while read takes the
 * same steps itself because it needs the job afterwards for its text. fromJob turns the job's
 * error code into the result for all three.
 */
#include "platform/keychain_secure_storage.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A keychain that never answers must not hold a sign-in forever.
constexpr auto kJobLimit = 15s;

using Done = Result<void, SecureError>;

SecureError timedOut() { return {SecureError::Kind::unusable, QStringLiteral("secure storage timed out")}; }

Done fromJob(const QKeychain::Job &job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return Done::success();
    // Kept apart from the other errors because remove treats a missing entry as success.
    case QKeychain::EntryNotFound:
        return SecureError{SecureError::Kind::notFound, {}};
    default:
        return SecureError{SecureError::Kind::unusable, job.errorString()};
    }
}

template <class JobT>
QCoro::Task<Done> runJob(std::unique_ptr<JobT> job) {
    // The unique_ptr owns the job, so the job must not delete itself after finishing; its error is
    // still read after the wait.
    job->setAutoDelete(false);
    job->start();
    const auto done = co_await qCoro(job.get(), &QKeychain::Job::finished, kJobLimit);
    if (!done) co_return timedOut();
    co_return fromJob(*job);
}

}  // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : _service(std::move(service)) {}

QCoro::Task<Result<QString, SecureError>> KeychainSecureStorage::read(QString name) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(_service);
    job->setKey(name);
    auto *raw = job.get();
    job->setAutoDelete(false);
    job->start();
    const auto done = co_await qCoro(raw, &QKeychain::Job::finished, kJobLimit);
    if (!done) co_return timedOut();
    const Done r = fromJob(*raw);
    if (!r) co_return r.error();
    // The text is taken while job, still alive in this coroutine, owns the object behind raw.
    co_return raw->textData();
}

QCoro::Task<Result<void, SecureError>> KeychainSecureStorage::write(QString name, QString secret) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(_service);
    job->setKey(name);
    job->setTextData(secret);
    co_return co_await runJob(std::move(job));
}

QCoro::Task<Result<void, SecureError>> KeychainSecureStorage::remove(QString name) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(_service);
    job->setKey(name);
    const Done r = co_await runJob(std::move(job));
    // The entry is gone either way, so removing twice succeeds.
    if (!r && r.error().kind == SecureError::Kind::notFound) co_return Done::success();
    co_return r;
}
