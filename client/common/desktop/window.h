#pragma once

// The main window's start-up, run once before the first view: the
// single-instance check, the URL schemes, and the window's options and place
// (fixed 760 by 760, or the work area where that is smaller; no system title
// bar, not maximisable, close intercepted).
// The window is not shown here; the root view and the attach sequence decide.

#include "models/config/window_props.h"

#include <QRectF>
#include <QSizeF>

#include <QCoroTask>

#include <functional>
#include <optional>

class Render;
class WindowService;

class Window {
public:
    static constexpr QSizeF kSize{760, 760};

    struct Deps {
        WindowService *service = nullptr;
        // True when this process holds the single-instance lock.
        std::function<bool()> acquireLock;
        // Ends the process at once with exit code 0.
        std::function<void()> exitProcess;
        // Writes the URL-scheme registrations (started in a worker, not awaited).
        std::function<void()> registerSchemes;
        // Frames stop while the window is away; none: no pausing.
        Render *render = nullptr;
    };

    explicit Window(Deps deps);

    QCoro::Task<> init(WindowProps props);
    // Frames resume, then the window is shown and focused with its taskbar button.
    void show();
    // Frames pause (5 s later), then the window is hidden and taken off the
    // taskbar. Also the back action of the desktop shell.
    void hide();

private:
    Deps _deps;
};

// The window's size on a work area: 760 by 760, less in either direction
// where the work area is smaller (a 1366 by 768 screen at 140 % leaves 549
// logical pixels), so that nothing of it lies off the screen; its pages scroll
// instead. Without a known work area, 760 by 760.
QSizeF windowSizeIn(const std::optional<QRectF> &workArea);
// The top-left corner of a window of `size` centred on `workArea`, never above
// or left of the area's own corner.
QPointF centredIn(const QRectF &workArea, QSizeF size);

// Places a window of `size` before it is shown: centred on the pointer's
// display's work area when no position was saved (left and top both 0 or
// absent); at the saved top-left when a display holds its saved top-left or
// bottom-right corner (a display's left and top edges count as inside, its
// right and bottom edges do not); else where the window manager put it.
void windowPosition(const WindowProps &props, WindowService &service, QSizeF size = Window::kSize);
