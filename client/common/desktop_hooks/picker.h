#pragma once

// The one place the client asks the user for a file: to open a profile or a
// backup, to save an export, a backup or a log, and to read a subscription
// address from a QR code image. Every dialog starts in the downloads folder;
// a cancelled dialog is no failure (none). File-system failures at the chosen
// place are thrown to the caller.

#include "controller/file_picker.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <stdexcept>

class FileDialogs;

// A failure the caller's guarded runner shows as a notice.
class PickerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Picker final : public FilePicker {
public:
    Picker(FileDialogs &dialogs, QString startFolder);

    QCoro::Task<std::optional<PickedFile>> pickerFile(std::optional<qint64> readUpTo) override;
    // Writes `bytes` at the chosen path (parents created); the path or none.
    QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes);
    // Copies the file at `path` to the chosen place. `path` is a temporary
    // file the caller no longer needs: it is deleted in every case.
    QCoro::Task<std::optional<QString>> saveFileWithPath(QString fileName, QString path) override;
    // The subscription address in a QR code image; none when no image was
    // picked. Anything but an http or https address (no code, plain text,
    // another scheme, a scheme in capitals) throws PickerError with the text
    // "Please upload a valid QR code".
    QCoro::Task<std::optional<QString>> pickerConfigQRCode() override;

    // The address read from an image file, or the same PickerError.
    [[nodiscard]] static QCoro::Task<QString> readQRCode(QString imagePath);

private:
    FileDialogs &_dialogs;
    QString _startFolder;
};
