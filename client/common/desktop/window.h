#pragma once

// The main window's start-up, run once before the first view: the
// single-instance check, the URL schemes, and the window's options and place
// (fixed 760 by 760, no system title bar, not maximisable, close intercepted).
// The window is not shown here; the root view and the attach sequence decide.

#include "models/config/window_props.h"

#include <QSizeF>

#include <QCoroTask>

#include <functional>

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

// Places the window before it is shown: centred on the pointer's display when
// no position was saved (left and top both 0 or absent); at the saved
// top-left when a display holds its saved top-left or bottom-right corner (a
// display's left and top edges count as inside, its right and bottom edges do
// not); else where the window manager put it.
void windowPosition(const WindowProps &props, WindowService &service);
