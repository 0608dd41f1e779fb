#pragma once

// Frame production of a Qt Quick window. A hidden or minimised window draws
// nothing already; what keeps running are its animations, on their timers.
// Holding frames pauses every running animation the window's items own that
// may be paused on its own (not a member of a group, a behaviour or a
// transition, which their owners drive), and those of them that start while
// held; releasing resumes exactly those and asks for a new frame. An item
// created while held brings animations of its own, which this does not see.

#include "common/desktop/render.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QQuickWindow;

class QuickRenderTarget final : public RenderTarget {
public:
    explicit QuickRenderTarget(QQuickWindow &window) : _window(&window) {}

    void holdFrames() override;
    void releaseFrames() override;

    [[nodiscard]] int heldAnimations() const { return int(_held.size()); }

private:
    QPointer<QQuickWindow> _window;
    QList<QPointer<QObject>> _held;
    // Hears the held window's animations start while frames are held.
    std::unique_ptr<QObject> _lateStarts;
};
