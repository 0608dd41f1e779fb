#pragma once

// Hears the hidden chat view's first finished navigation. QML signals are
// connected by name, so this is a QObject; it stays apart from the warm-up's
// coroutine headers, which moc cannot read.

#include <QObject>
#include <QString>

class ChatLoadWatch final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public Q_SLOTS:
    void finish(bool loaded, const QString &error) { Q_EMIT finished(loaded ? QString() : error); }

Q_SIGNALS:
    // Empty when the page loaded, else why not.
    void finished(const QString &failure);
};
