#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

// Suspends the window's back-or-exit handling while a page is in search mode.
// Blocks are counted, so one page leaving search mode does not release another
// page's block, and a back request while blocked is handed to the newest block
// (which leaves its search mode) instead of being dropped.
class BackBlock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_DISABLE_COPY_MOVE(BackBlock)
    Q_PROPERTY(bool isBlocked READ isBlocked NOTIFY isBlockedChanged)

public:
    // Not default-constructible: QML must take the one instance through create().
    explicit BackBlock(QObject *parent);

    static BackBlock &instance();
    static BackBlock *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool isBlocked() const { return !_blocks.isEmpty(); }
    [[nodiscard]] int count() const { return int(_blocks.size()); }

    // Returns the token that releases this block.
    int block(std::function<void()> onBack);
    void unblock(int token);

    Q_INVOKABLE int blockWith(const QJSValue &onBack);
    Q_INVOKABLE void release(int token) { unblock(token); }

    // A close request or the back hotkey: true when a block took it (the caller
    // stops), false when the caller goes on with back-or-exit.
    Q_INVOKABLE bool handleBack();

Q_SIGNALS:
    void isBlockedChanged();

private:
    struct Entry {
        int token;
        std::function<void()> onBack;
    };
    QList<Entry> _blocks;
    int _next = 1;
};
