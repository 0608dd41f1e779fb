#pragma once

// The file dialogs of QtQuick.Dialogs (the desktop's own dialog where the
// platform theme offers one, Qt Quick's otherwise), made in the program's QML
// engine and shown over its window.

#include "platform/desktop/file_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <optional>

class QQmlEngine;
class QWindow;

class QuickFileDialogs final : public QObject, public FileDialogs {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickFileDialogs)

public:
    QuickFileDialogs(QQmlEngine &engine, QWindow *parentWindow, QObject *parent = nullptr);
    ~QuickFileDialogs() override;

    QCoro::Task<FileChoice> openFile(QString startFolder, QStringList nameFilters) override;
    QCoro::Task<FileChoice> saveFile(QString startFolder, QString suggestedName) override;

private:
    // A dialog that cannot be made or shown is a failure at once, never a
    // wait for an answer that will not come.
    QCoro::Task<FileChoice> run(QVariantMap properties);
    // Why Qt Quick's own dialog cannot load, checked once; none when it can.
    std::optional<QString> quickDialogFailure();

    QQmlEngine &_engine;
    QPointer<QWindow> _parentWindow;
    bool _quickDialogChecked = false;
    std::optional<QString> _quickDialogFailure;
};
