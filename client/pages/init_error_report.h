#pragma once

// What the start-up error screen shows: the error's text and the trace of
// the start-up steps, and the copy of both to the clipboard.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class InitErrorReport final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the entry point")
    Q_DISABLE_COPY_MOVE(InitErrorReport)
    Q_PROPERTY(QString errorText READ errorText CONSTANT)
    Q_PROPERTY(QString stackText READ stackText CONSTANT)

public:
    InitErrorReport(QString errorText, QString stackText, QObject *parent = nullptr);

    [[nodiscard]] const QString &errorText() const { return _error; }
    [[nodiscard]] const QString &stackText() const { return _stack; }
    // "=== ERROR ===\n<error>\n\n=== STACK TRACE ===\n<stack>"
    [[nodiscard]] static QString details(const QString &error, const QString &stack);

    // Puts the details on the clipboard, then tells the screen.
    Q_INVOKABLE void copyDetails();

Q_SIGNALS:
    void copied();

private:
    QString _error;
    QString _stack;
};
