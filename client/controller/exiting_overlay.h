#pragma once

// The exit overlay's state: the phase the exit view shows and whether it is
// faded in. Shown once per process, above everything in the window, and never
// removed: the process ends after finish(). Without a place to put it (no
// window yet) the exit runs without it and setPhase and finish do nothing.

#include "common/enum_meta.h"
#include "common/lifetime.h"

#include <QObject>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

PELKO_ENUM(ExitPhase, disconnecting, restoringNetwork, done)

class ExitingOverlay;

// Where the overlay's view goes: above every page of the root view.
class ExitOverlayHost {
public:
    virtual ~ExitOverlayHost() = default;
    // Puts the exit view, following `overlay`, above everything; false when
    // there is nowhere to put it.
    virtual bool insert(ExitingOverlay &overlay) = 0;
    // Runs `fn` after the next frame (for a window that draws none, soon).
    virtual void afterNextFrame(std::function<void()> fn) = 0;
};

class ExitingOverlay final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExitingOverlay)
    // ExitPhase by its position, which the exit view names (ExitingView.Phase).
    Q_PROPERTY(int phase READ phaseIndex NOTIFY phaseChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)

public:
    static constexpr std::chrono::milliseconds kMinimumShown{1500};
    static constexpr std::chrono::milliseconds kDoneHold{550};
    static constexpr std::chrono::milliseconds kFadeOut{320};

    static ExitingOverlay &instance();
    explicit ExitingOverlay(QObject *parent = nullptr);
    ~ExitingOverlay() override;

    // The root view's host; none: exits run without the overlay.
    void setHost(ExitOverlayHost *host) { _host = host; }

    // Once: phase disconnecting, inserted faded out, faded in after the next frame.
    void show();
    // While shown.
    void setPhase(ExitPhase phase);
    // While shown: done, held until 1.5 s after show and 550 ms more, then
    // faded out over 320 ms. At once when not shown.
    QCoro::Task<> finish();

    [[nodiscard]] bool shown() const { return _shownAt.has_value(); }
    [[nodiscard]] ExitPhase phase() const { return _phase; }
    [[nodiscard]] int phaseIndex() const { return pelko::enumIndex(_phase); }
    [[nodiscard]] bool isVisible() const { return _visible; }

Q_SIGNALS:
    void phaseChanged();
    void visibleChanged();

private:
    void setVisible(bool visible);
    void changePhase(ExitPhase phase);

    ExitOverlayHost *_host = nullptr;
    ExitPhase _phase = ExitPhase::disconnecting;
    bool _visible = false;
    std::optional<std::chrono::milliseconds> _shownAt;  // on the Clock's monotonic time
    Lifetime _lifetime;
};
