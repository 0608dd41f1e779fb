#pragma once

// What the requests and logs pages share: one opening of a page following a
// ring cell. The page is shown the ring's list at once; after that only the
// ring is kept on a change (it is read when the throttle's window ends, so a
// burst of a thousand changes costs one list), and at most once per window
// of the tag's throttle, one frame after it, the page is shown the list,
// unless it equals what the page shows. While the window draws nothing
// (quiet) the page is not shown changes; when it draws again it is shown the
// newest list at once. Nothing reaches the page after the follower is gone.

#include "common/lifetime.h"
#include "common/throttler.h"
#include "models/state/app_state.h"
#include "providers/cells/state_cell.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <utility>

template <typename T>
class RingFollower {
public:
    using AfterNextFrame = std::function<void(std::function<void()>)>;
    struct Page {
        // The list the page shows now.
        std::function<const QList<T> &()> shown;
        // Shows a newer list.
        std::function<void(QList<T>)> show;
    };

    // `context` (the page) ends the ring's notices; `throttler` outlives it.
    RingFollower(QObject *context, StateCell<Ring<T>> &ring, Throttler &throttler, FunctionTag tag,
                 std::chrono::milliseconds throttle, AfterNextFrame afterNextFrame, Page page)
        : _throttler(throttler), _tag(tag), _throttle(throttle), _afterNextFrame(std::move(afterNextFrame)),
          _page(std::move(page)), _latest(ring.value()) {
        _page.show(listOf(_latest));
        _applied = 1;
        ring.listen(context, [this](const Ring<T> &, const Ring<T> &next) { changed(next); });
    }

    // Lists shown since the page was made (the first one included).
    [[nodiscard]] int applied() const { return _applied; }

    // The window stopped drawing (true) or draws again (false).
    void setQuiet(bool quiet) {
        if (quiet == _quiet) return;
        _quiet = quiet;
        if (!quiet && std::exchange(_missed, false)) update();
    }

private:
    static QList<T> listOf(const Ring<T> &ring) { return ring ? ring->list() : QList<T>(); }

    void changed(const Ring<T> &ring) {
        _latest = ring;
        if (_quiet) {
            _missed = true;
            return;
        }
        _throttler.call(
            _tag,
            [this, life = _lifetime.token()] {
                if (!life.ended()) update();
            },
            _throttle);
    }

    void update() {
        if (_quiet) {
            _missed = true;
            return;
        }
        QList<T> latest = listOf(_latest);
        if (latest == _page.shown()) return;
        _afterNextFrame([this, life = _lifetime.token(), latest = std::move(latest)]() mutable {
            if (life.ended()) return;
            _page.show(std::move(latest));
            ++_applied;
        });
    }

    Throttler &_throttler;
    FunctionTag _tag;
    std::chrono::milliseconds _throttle;
    AfterNextFrame _afterNextFrame;
    Page _page;
    Ring<T> _latest;
    int _applied = 0;
    bool _quiet = false;
    // A change came while quiet.
    bool _missed = false;
    Lifetime _lifetime;
};
