#pragma once

// The logs page's services, made once with the home screen: each opening of
// the page gets a page object of its own; the export runs on after the page
// is gone.

#include "models/state/app_state.h"
#include "providers/cells/state_cell.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppController;
class FilePicker;
class LogsPage;
class Render;
class Throttler;

class LogsServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_MOC_INCLUDE("views/logs/logs_page.h")

public:
    using AfterNextFrame = std::function<void(std::function<void()>)>;

    LogsServices(StateCell<Ring<Log>> &ring, Throttler &throttler, AfterNextFrame afterNextFrame,
                 std::function<void()> exportLogs, QObject *parent = nullptr);
    // Over the controller's log ring; the export saves through `picker`
    // (none: the page offers no export), under the guarded runner with its
    // messages. Its pages are quiet while the shell's render is paused.
    static std::unique_ptr<LogsServices> forController(AppController &c, FilePicker *picker, QObject *parent = nullptr);
    ~LogsServices() override;

    // Owned by the page that asked; it destroys the object when it goes.
    Q_INVOKABLE LogsPage *createLogsPage();

private:
    StateCell<Ring<Log>> &_ring;
    Throttler &_throttler;
    AfterNextFrame _afterNextFrame;
    std::function<void()> _export;
    QPointer<Render> _render;
};
