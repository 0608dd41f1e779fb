#pragma once

// One client over a temporary home for the benchmarks that drive the
// controller against the stand-in engine: preferences, database, state
// container in rule mode, global state, the engine link and the controller,
// with no helper service (TUN stays off). Made once per benchmark program.

#include "common/debouncer.h"
#include "common/desktop/system.h"
#include "controller/app_controller.h"
#include "controller/app_request_host.h"
#include "controller/controller_shared.h"
#include "controller/flow_start_port.h"
#include "controller/scheduler_verdicts.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "support/recording_languages.h"
#include "support/recording_messages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <stdexcept>

class Database;
class GlobalState;
class Preferences;
class StateContainer;

namespace pelko::bench {

// Made on first use and ended with the application object (its destructor
// runs the post routines before it stops the global thread pool), never after
// main() returns: a client kept in a plain function `static` was destroyed
// after that pool and crashed the program on its way out, figures printed.
template <class T>
T &untilApplicationEnds() {
    static std::unique_ptr<T> shared;
    if (!shared) {
        shared = std::make_unique<T>();
        qAddPostRoutine([] { shared.reset(); });
    }
    return *shared;
}

// Turns the event loop until the task is done; the loop sleeps between
// events (a tick wakes it to look), so the client's CPU figures count work.
template <class T>
T finish(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    QDeadlineTimer deadline(limit);
    QTimer tick;
    tick.start(10);
    while (!task.isReady()) {
        if (deadline.hasExpired()) throw std::runtime_error("timed out");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return QCoro::waitFor(std::move(task));
}

// The helper service is never asked for.
class NoService final : public ServiceControl, public Elevation {
public:
    QCoro::Task<Result<ServiceQuery, ServiceError>> query() override;
    QCoro::Task<Result<void, ServiceError>> installAndStart(bool) override;
    QCoro::Task<Result<void, ServiceError>> run(QString, QStringList) override;
};

struct BenchClient {
    BenchClient();
    ~BenchClient();
    BenchClient(const BenchClient &) = delete;
    BenchClient &operator=(const BenchClient &) = delete;

    // Writes `yaml` as profile 1 and makes it current.
    void makeCurrent(const QByteArray &yaml, const QString &label);
    // Starts the engine and initialises it.
    void connectEngine();

    QTemporaryDir home;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Database> db;
    Debouncer debouncer;
    std::unique_ptr<StateContainer> container;
    RecordingMessages messages;
    RecordingLanguages languages;
    std::unique_ptr<GlobalState> global;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> core;
    NoService none;
    std::unique_ptr<Windows> windows;
    std::unique_ptr<System> system;
    // The controller's parts: no scheduling, a flow of the client's own.
    ControllerShared shared;
    ConnectFlow flow;
    FlowStartPort flowPort{flow};
    NoScheduler noScheduler;
    std::unique_ptr<AppRequestHost> requestHost;
    std::unique_ptr<AppController> controller;
};

}  // namespace pelko::bench
