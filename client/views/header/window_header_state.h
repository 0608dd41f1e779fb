#pragma once

// What the window header shows and does: whether the window is maximised and
// whether it stays on top, each the last answer of the window service (read
// once when the header is made, then after each of its own actions), and the
// header's buttons: pin, minimise, maximise or restore, close (hide to the
// tray or exit, by the settings), and dragging the window by the strip.

#include <QObject>

#include <functional>

class WindowService;

class WindowHeaderState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowHeaderState)
    Q_PROPERTY(bool isMaximized READ isMaximized NOTIFY isMaximizedChanged)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY isPinnedChanged)

public:
    static constexpr double kHeaderHeight = 40;

    // `close`: the controller's back-or-exit.
    WindowHeaderState(WindowService &window, std::function<void()> close, QObject *parent = nullptr);
    ~WindowHeaderState() override;

    [[nodiscard]] bool isMaximized() const { return _isMaximized; }
    [[nodiscard]] bool isPinned() const { return _isPinned; }

    // Maximises or restores, then reads the state back (a refused maximise stays false).
    Q_INVOKABLE void updateMaximized();
    // Flips always-on-top, then reads it back.
    Q_INVOKABLE void updatePin();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void startDragging();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void isMaximizedChanged();
    void isPinnedChanged();

private:
    void initNotifier();
    void setMaximized(bool value);
    void setPinned(bool value);

    WindowService &_window;
    std::function<void()> _close;
    bool _isMaximized = false;
    bool _isPinned = false;
};
