#pragma once

// The desktop's file dialogs: one file to open, or a place to save one.

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file's path, or none when the user cancelled.
    // `nameFilters` as "Images (*.png *.jpg)"; empty: any file.
    virtual QCoro::Task<std::optional<QString>> openFile(QString startFolder, QStringList nameFilters) = 0;
    // Where to save, starting with `suggestedName` in `startFolder`; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString startFolder, QString suggestedName) = 0;
};
