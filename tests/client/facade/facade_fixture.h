#pragma once

// A facade over a real link whose engine side the test scripts: every request
// line is read back and answered (or not) by the test.

#include "common/common_print.h"
#include "common/json.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "support/event_loop.h"
#include "support/scripted_engine.h"
#include "support/temp_home.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

class FacadeFixture {
public:
    explicit FacadeFixture(CoreControllerOptions options = {});

    // Connects the scripted engine; false when the link did not take it.
    bool attach();
    // The next request line, parsed; null when none came in time.
    Json nextRequest(std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
    // Answers a request line with `data` (and an error code when given).
    void answer(const Json &request, const Json &data, std::optional<int> code = {});

    // Log lines the application log saw since the fixture was made.
    [[nodiscard]] const QStringList &logLines() const { return *_logs; }
    [[nodiscard]] bool logged(const QString &prefix) const;

    pelko::testing::TempHome home;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> controller;
    ScriptedEngine engine;

private:
    std::shared_ptr<QStringList> _logs = std::make_shared<QStringList>();
};

// Waits for a task, turning the event loop.
template <class T>
T take(QCoro::Task<T> &task) {
    return QCoro::waitFor(task);
}
