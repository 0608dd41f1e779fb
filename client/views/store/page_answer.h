#pragma once

// An answer a page gives later (a dialog's choice, a page's close), which the
// work that asked awaits. Given once; later answers are ignored. The waiting
// work resumes from the event loop, never inside the page's own call (which
// may be a destructor or a QML handler that goes on after it).

#include <QObject>
#include <QVariant>

class PageAnswer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    void give(const QVariant &value) {
        if (_given) return;
        _given = true;
        QMetaObject::invokeMethod(
            this, [this, value] { Q_EMIT given(value); }, Qt::QueuedConnection);
    }
    [[nodiscard]] bool isGiven() const { return _given; }

Q_SIGNALS:
    void given(const QVariant &value);

private:
    bool _given = false;
};
