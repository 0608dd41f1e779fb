#pragma once

// Tells when the pointer really moves over a window (or comes into it). Qt
// Quick hands the resting pointer to its hover handlers again at every frame
// in which an item changed, so a handler there runs at every frame of an
// animation; the window's own move events come only from the pointer.

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class PointerMoves : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit PointerMoves(QObject *parent = nullptr);

    [[nodiscard]] QWindow *window() const { return _window; }
    void setWindow(QWindow *window);

Q_SIGNALS:
    void moved();
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> _window;
};
