#pragma once

// Frame production of a Qt Quick window. A hidden or minimised window draws
// nothing already; what keeps running are its animations, on their timers.
// Holding frames pauses every running animation the window's items own that
// may be paused on its own (not a member of a group, a behaviour or a
// transition, which their owners drive); releasing resumes exactly those and
// asks for a new frame.

#include "common/desktop/render.h"

#include <QList>
#include <QPointer>

class QObject;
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
};
