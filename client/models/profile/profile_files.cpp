/*
 * Keeps each profile's configuration file on disk and refreshes it from its URL. A refresh
 * downloads the text, takes the name and traffic figures from the reply's headers, then goes
 * through saveFile, which has a scratch copy validated before the real file is replaced. File work
 * is awaited rather than done in place, and failures come back as error results carrying a
 * message. The profile returned is an updated copy; storing it in the profile list is left to the
 * caller.
 */
#include "models/profile/profile_files.h"

#include "common/app_path.h"
#include "common/clock.h"
#include "common/file_ext.h"
#include "common/string_ext.h"
#include "common/task/worker.h"
#include "common/utils.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Deletes a scratch file when the operation ends, on every path.
class TempFile {
public:
    explicit TempFile(QString path) : _path(std::move(path)) {}
    ~TempFile() { QFile::remove(_path); }
    // A copy would delete the same file a second time, possibly while the other owner still needs
    // it.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    [[nodiscard]] const QString &path() const { return _path; }

private:
    QString _path;
};

// Called only after the file has been stored, so a failed save does not move the update date.
Profile touched(Profile profile) {
    profile.lastUpdateDate = Clock::instance().now();
    return profile;
}

}  // namespace

// HTTP header names ignore case, so "Content-Disposition" is found by "content-disposition". With
// repeated headers the first one counts.
std::optional<QString> FileResponse::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return QString::fromUtf8(value);
    return std::nullopt;
}

namespace ProfileExtension {

// Built from the id and not the label, so renaming a profile leaves its file in place: id 42 gives
// "42.yaml".
QString fileName(const Profile &profile) { return QString::number(profile.id) + QStringLiteral(".yaml"); }

QString updatingKey(const Profile &profile) { return QStringLiteral("profile_") + QString::number(profile.id); }

QString filePath(const Profile &profile) { return AppPath::instance().getProfilePath(QString::number(profile.id)); }

// A missing file is created empty, so on success the returned path exists. The check and the write
// share one worker job, which gets the path by value.
QCoro::Task<Result<QString>> file(Profile profile) {
    const QString path = filePath(profile);
    auto job = pelko::task::runInWorker([path]() -> Result<QString> {
        if (QFile::exists(path)) return Result<QString>::success(path);
        const auto made = FileExt::safeWriteAsBytes(path, {});
        if (!made) return Result<QString>::error(made.message);
        return Result<QString>::success(path);
    });
    co_return co_await job;
}

// A failed download returns before anything is written, leaving the present file as it was. The
// label is passed as the first choice, with the server's file name and then the id behind it.
QCoro::Task<Result<Profile>> update(Profile profile, ProfileFileIo io) {
    auto download = io.fetch(profile.url);
    const Result<FileResponse> response = co_await download;
    if (!response) co_return Result<Profile>::error(response.message);
    const auto serverName = Utils::getFileNameForDisposition(response->header("content-disposition"));
    profile.label = StringNullExt::takeFirstValid(profile.label, {serverName, QString::number(profile.id)});
    profile.subscriptionInfo = SubscriptionInfoExt::formHString(response->header("subscription-userinfo"));
    auto save = saveFile(std::move(profile), response->body, std::move(io));
    co_return co_await save;
}

QCoro::Task<Result<Profile>> saveFile(Profile profile, QByteArray bytes, ProfileFileIo io) {
    auto write = FileExt::writeScratchAsync(bytes);
    const Result<QString> written = co_await write;
    if (!written) co_return Result<Profile>::error(written.message);
    // Owned by the coroutine's frame, so the scratch file lasts through the validation and is
    // removed on success, refusal and write error alike.
    const auto temp = std::make_shared<TempFile>(*written);
    auto check = io.validate(temp->path());
    const QString refusal = co_await check;
    // The validator answers with text: empty means accepted, anything else is the reason, handed
    // on as the error. The profile file has not been touched yet.
    if (!refusal.isEmpty()) co_return Result<Profile>::error(refusal);
    // Beside the profile file and renamed over it: a crash never leaves half.
    auto store = FileExt::safeWriteAsBytesAsync(filePath(profile), bytes);
    const auto stored = co_await store;
    if (!stored) co_return Result<Profile>::error(stored.message);
    co_return Result<Profile>::success(touched(std::move(profile)));
}

// Skips the validator and the scratch file, so the caller answers for the content; the date is
// stamped as in saveFile.
QCoro::Task<Result<Profile>> saveFileDirect(Profile profile, QByteArray bytes) {
    auto store = FileExt::safeWriteAsBytesAsync(filePath(profile), bytes);
    const auto stored = co_await store;
    if (!stored) co_return Result<Profile>::error(stored.message);
    co_return Result<Profile>::success(touched(std::move(profile)));
}

// Downloads only when the file is missing and there is a URL. Success without a profile means
// nothing had to be done; success with one carries the new label, figures and date, which the
// caller has to store.
QCoro::Task<Result<std::optional<Profile>>> checkAndUpdateAndCopy(Profile profile, ProfileFileIo io) {
    using R = Result<std::optional<Profile>>;
    const QString path = filePath(profile);
    auto probe = pelko::task::runInWorker([path] { return QFileInfo::exists(path); });
    const bool exists = co_await probe;
    if (exists || profile.url.isEmpty()) co_return R::success(std::nullopt);
    auto refresh = update(std::move(profile), std::move(io));
    const Result<Profile> updated = co_await refresh;
    if (!updated) co_return R::error(updated.message);
    co_return R::success(*updated.data);
}

}  // namespace ProfileExtension
