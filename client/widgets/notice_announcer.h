#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Says a notice to screen readers when it comes and when its words change.
// A notice is an alert in the tree, but readers speak an alert on the
// platform's event for it, not on a name that changes, nor on an item that
// turns visible while its `Accessible.ignored` still hides it (Qt Quick
// sends the item's show event only while it is heard).
class NoticeAnnouncer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(NoticeAnnouncer)
    // The notice's item, heard as an alert.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY changed)
    // What it says; nothing is said while empty.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    // Whether it is on screen.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)

public:
    explicit NoticeAnnouncer(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] QQuickItem *target() const { return _target; }
    void setTarget(QQuickItem *target);
    [[nodiscard]] QString text() const { return _text; }
    void setText(const QString &text);
    [[nodiscard]] bool shown() const { return _shown; }
    void setShown(bool shown);

Q_SIGNALS:
    void changed();

private:
    // A turn later: the item's `Accessible.ignored` follows its visibility
    // in the same turn, after this object heard of it.
    void schedule();
    void announce();

    QPointer<QQuickItem> _target;
    QString _text;
    bool _shown = false;
    bool _pending = false;
};
