#pragma once

// The desktop's file dialogs: one file to open, or a place to save one.

#include "common/result.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

// Why no dialog could be shown: its module is missing or does not load.
struct FileDialogError {
    QString reason;
};

// The chosen file's path, none when the user cancelled, or the failure.
using FileChoice = Result<std::optional<QString>, FileDialogError>;

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // `nameFilters` as "Images (*.png *.jpg)"; empty: any file.
    virtual QCoro::Task<FileChoice> openFile(QString startFolder, QStringList nameFilters) = 0;
    // Where to save, starting with `suggestedName` in `startFolder`.
    virtual QCoro::Task<FileChoice> saveFile(QString startFolder, QString suggestedName) = 0;
};
