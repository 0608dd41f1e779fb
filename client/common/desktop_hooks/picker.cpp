/*
 * Each flow asks for a path through a file dialog, ends with none when the user cancels, and then
 * does its file work in awaited steps. A dialog that cannot be shown, a failed read and an
 * unusable QR code raise PickerError; a failed write or copy raises a plain std::runtime_error.
 */
#include "common/desktop_hooks/picker.h"

#include "common/file_ext.h"
#include "common/desktop_hooks/link.h"
#include "common/desktop_hooks/qr_reader.h"
#include "common/task/worker.h"
#include "l10n/app_localizations.h"
#include "platform/desktop/file_dialogs.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The exception is not a PickerError, so a handler for that type alone would miss failed writes
// and copies.
void throwIfFailed(const Result<void> &r) {
    if (!r) throw std::runtime_error(r.error().toStdString());
}

// A dialog that could not be shown is told to the user by the caller's
// guarded runner, as every failure of the picker is.
std::optional<QString> chosenOrThrow(const FileChoice &choice) {
    // Two layers are told apart here: a failed choice throws, while a successful one may still
    // hold no path, which means the dialog was cancelled.
    if (!choice) throw PickerError(AppLocalizations().fileDialogUnavailable().toStdString());
    return choice.value();
}

}  // namespace

// The dialogs are held by reference and must outlive the picker and its running tasks.
Picker::Picker(FileDialogs &dialogs, QString startFolder) : _dialogs(dialogs), _startFolder(std::move(startFolder)) {}

QCoro::Task<std::optional<PickedFile>> Picker::pickerFile(std::optional<qint64> readUpTo) {
    auto choosing = _dialogs.openFile(_startFolder, {});
    const FileChoice choice = co_await std::move(choosing);
    const std::optional<QString> path = chosenOrThrow(choice);
    if (!path) co_return std::nullopt;
    // `bytes` stays empty unless `readUpTo` is given; the caller then has only the name and the
    // path.
    std::optional<PickedFile> file = PickedFile{QFileInfo(*path).fileName(), *path, std::nullopt};
    if (readUpTo) {
        // The path and the cap are copied into the worker. Failures come back as a Result and are
        // turned into PickerError after the await.
        auto reading = pelko::task::runInWorker([p = *path, cap = *readUpTo]() -> Result<QByteArray> {
            QFile f(p);
            if (!f.open(QIODevice::ReadOnly)) return Result<QByteArray>::error(f.errorString());
            // Read no further than the cap: the size on disk says nothing of
            // a device or a file that grows while it is read.
            QByteArray bytes = f.read(cap + 1);
            // The one extra byte shows an overrun: with a cap of 100, a file of 100 bytes passes,
            // while one of 101 yields 101 and is refused. The shift turns bytes into whole MB for
            // the message, so 10485760 reads as 10.
            if (bytes.size() > cap || f.size() > cap)
                return Result<QByteArray>::error(u"%1 is larger than %2 MB, the most that can be opened here"_s.arg(
                    QFileInfo(p).fileName(), QString::number(cap >> 20)));
            if (f.error() != QFileDevice::NoError) return Result<QByteArray>::error(f.errorString());
            return Result<QByteArray>::success(std::move(bytes));
        });
        const Result<QByteArray> bytes = co_await std::move(reading);
        if (!bytes) throw PickerError(bytes.error().toStdString());
        file->bytes = *bytes;
    }
    co_return file;
}

// The parameters are taken by value because the coroutine is suspended while the dialog is open,
// when a caller's temporaries may be gone.
QCoro::Task<std::optional<QString>> Picker::saveFile(QString fileName, QByteArray bytes) {
    auto choosing = _dialogs.saveFile(_startFolder, fileName);
    const FileChoice choice = co_await std::move(choosing);
    const std::optional<QString> path = chosenOrThrow(choice);
    if (!path) co_return std::nullopt;
    auto writing = FileExt::safeWriteAsBytesAsync(*path, std::move(bytes));
    throwIfFailed(co_await std::move(writing));
    co_return path;
}

QCoro::Task<std::optional<QString>> Picker::saveFileWithPath(QString fileName, QString path) {
    std::optional<QString> chosen;
    try {
        // A missing source is first created empty, so the copy has a file to read and the user
        // gets an empty file instead of an error.
        if (!QFileInfo::exists(path)) {
            auto creating = FileExt::safeWriteAsBytesAsync(path, QByteArray());
            throwIfFailed(co_await std::move(creating));
        }
        auto choosing = _dialogs.saveFile(_startFolder, fileName);
        const FileChoice choice = co_await std::move(choosing);
        chosen = chosenOrThrow(choice);
        if (chosen) {
            auto copying = FileExt::safeCopyAsync(path, *chosen);
            throwIfFailed(co_await std::move(copying));
        }
    } catch (...) {
        (void)FileSystemEntityExt::safeDelete(path);
        // Passes on the original exception with its type kept, so a PickerError still arrives as
        // one. C++ allows no co_await inside a handler, so the cleanup before this cannot be an
        // awaited step.
        throw;
    }
    (void)FileSystemEntityExt::safeDelete(path);
    co_return chosen;
}

QCoro::Task<QString> Picker::readQRCode(QString imagePath) {
    auto reading = pelko::task::runInWorker([imagePath] { return QrReader::decodeFile(imagePath); });
    const QList<QByteArray> codes = co_await std::move(reading);
    // Only the first code found counts; an address in a second code is not tried. No code at all
    // gives an empty text, which the next check refuses.
    const QString text = codes.isEmpty() ? QString() : QString::fromUtf8(codes.first());
    if (text.isEmpty() || !LinkManager::isSubscriptionUrl(text))
        throw PickerError(AppLocalizations().pleaseUploadValidQrcode().toStdString());
    co_return text;
}

QCoro::Task<std::optional<QString>> Picker::pickerConfigQRCode() {
    auto choosing = _dialogs.openFile(_startFolder, {u"Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.svg)"_s});
    const FileChoice choice = co_await std::move(choosing);
    const std::optional<QString> path = chosenOrThrow(choice);
    if (!path) co_return std::nullopt;
    // An image without a usable address throws from here, so none is left to mean only a cancelled
    // dialog.
    auto reading = readQRCode(*path);
    co_return co_await std::move(reading);
}
