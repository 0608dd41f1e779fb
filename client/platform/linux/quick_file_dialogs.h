#pragma once

// The file dialogs of QtQuick.Dialogs (the desktop's own dialog where the
// platform theme offers one, Qt Quick's otherwise), made in the program's QML
// engine and shown over its window.

#include "platform/file_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QQmlEngine;
class QWindow;

class QuickFileDialogs final : public QObject, public FileDialogs {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickFileDialogs)

public:
    QuickFileDialogs(QQmlEngine &engine, QWindow *parentWindow, QObject *parent = nullptr);
    ~QuickFileDialogs() override;

    QCoro::Task<std::optional<QString>> openFile(QString startFolder, QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> saveFile(QString startFolder, QString suggestedName) override;

private:
    QCoro::Task<std::optional<QString>> run(QVariantMap properties);

    QQmlEngine &_engine;
    QPointer<QWindow> _parentWindow;
};
