#pragma once

// What the controller asks of the desktop's file dialogs: a file to add a
// profile from, a place to save a file to, and a subscription address read
// from a QR code image. The desktop shell's Picker answers. A cancelled
// dialog is no failure (none); other failures are thrown to the caller.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <QCoroTask>

#include <optional>

// The largest profile or provider file read from disk: as much as a
// subscription's download may bring.
inline constexpr qint64 maxProfileFileBytes = qint64(64) << 20;

struct PickedFile {
    QString name;
    QString path;
    std::optional<QByteArray> bytes;  // read only when asked for
};

class FilePicker {
public:
    virtual ~FilePicker() = default;

    // The chosen file; its bytes are read when `readUpTo` is given, and a
    // file larger than that throws with a message that says so.
    virtual QCoro::Task<std::optional<PickedFile>> pickerFile(std::optional<qint64> readUpTo) = 0;
    // Copies the file at `path` to the chosen place. `path` is a temporary
    // file the caller no longer needs: it is deleted in every case.
    virtual QCoro::Task<std::optional<QString>> saveFileWithPath(QString fileName, QString path) = 0;
    // The subscription address in a QR code image; none when no image was
    // picked. Anything but an http or https address throws.
    virtual QCoro::Task<std::optional<QString>> pickerConfigQRCode() = 0;
};
