#pragma once

// Frame production of the main window. While the window is hidden in the
// tray or minimised the client produces no frames: five seconds after the
// window went away its animations are held, and the moment it comes back
// they run again. Showing the window within those five seconds leaves frame
// production untouched.

#include "common/throttler.h"

#include <QString>

#include <chrono>
#include <functional>

// What stops and restarts the window's frames.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;
    // Holds everything that produces frames (the window's running animations).
    virtual void holdFrames() = 0;
    // Gives back what holdFrames held and asks for a new frame.
    virtual void releaseFrames() = 0;
};

class Render final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPauseDelay{5000};

    // `log`: default the application log. The target may be none (no window).
    Render(RenderTarget *target, Throttler &throttler, std::function<void(const QString &)> log = {});
    Render(const Render &) = delete;
    Render &operator=(const Render &) = delete;

    // Pauses 5 s from the first request; requests while one waits are dropped.
    void pause();
    // Drops a waiting pause and resumes at once.
    void resume();
    // Frames now, and a pause again 5 s later unless something resumes.
    void active();

    [[nodiscard]] bool paused() const { return _paused; }

Q_SIGNALS:
    // Frames stopped (true) or flow again (false); after the target was told.
    void pausedChanged(bool paused);

private:
    void pauseNow();
    void resumeNow();

    RenderTarget *_target;
    Throttler &_throttler;
    std::function<void(const QString &)> _log;
    bool _paused = false;
};

// What only feeds the window follows its frames: `follower` (a QObject with
// setQuiet(bool)) is quiet while the render is paused, from now until either
// ends. No render (no window): nothing changes.
template <class Follower>
void followRender(Render *render, Follower *follower) {
    if (!render || !follower) return;
    QObject::connect(render, &Render::pausedChanged, follower, [follower](bool paused) { follower->setQuiet(paused); });
    follower->setQuiet(render->paused());
}
