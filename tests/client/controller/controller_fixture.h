#pragma once

// One application controller over real parts: a state container on a SQLite
// store in a temporary home, the global state, and the stand-in engine as a
// child process on a real loopback link. The helper service's layer is an
// in-process double whose answers the test sets. The engine's control file
// and its request trace live in the temporary home.

#include "common/debouncer.h"
#include "common/json.h"
#include "models/preferences.h"
#include "common/request/request.h"
#include "common/desktop/system.h"
#include "common/desktop/render.h"
#include "common/throttler.h"
#include "controller/app_controller.h"
#include "controller/app_request_host.h"
#include "controller/controller_shared.h"
#include "controller/flow_start_port.h"
#include "controller/scheduler_services.h"
#include "controller/scheduler_verdicts.h"
#include "controller/core_manager_host.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "database/database.h"
#include "models/profile/profile.h"
#include "models/script.h"
#include "providers/state_container.h"
#include "support/request_fakes.h"
#include "state/global_state.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/recording_languages.h"
#include "support/recording_messages.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

// A service manager whose answers the test sets; the installation is refused
// unless told otherwise.
class FakeServiceControl final : public ServiceControl {
public:
    QCoro::Task<Result<ServiceQuery, ServiceError>> query() override;
    QCoro::Task<Result<void, ServiceError>> installAndStart(bool replace) override;

    ServiceQuery state;
    std::optional<ServiceError> installError = ServiceError{ServiceError::Kind::refused, QStringLiteral("refused")};
    int installs = 0;
};

class RefusingElevation final : public Elevation {
public:
    QCoro::Task<Result<void, ServiceError>> run(QString program, QStringList arguments) override;
    QList<QStringList> calls;
};

// Three nodes in two selector groups and one automatic group.
std::string standardProfile();

class ControllerFixture;

struct ControllerFixtureOptions {
    bool fakeClock = false;
    // Written to the engine's control file before it starts.
    Json control = Json::object();
    QStringList directRules;
    std::function<QCoro::Task<>(StartTrigger)> safeStart;
    // The connect flow a press shows in; none: `flowPort`, over `flow`.
    ConnectFlowPort *connectFlow = nullptr;
    // The flow `flowPort` shows presses in, which connect flow services made
    // over it run; none: one of the fixture's own.
    ConnectFlow *flow = nullptr;
    // The program's node scheduling over the fixture's engine, made before the
    // controller as the program makes it; none: nothing is excluded.
    std::optional<SchedulerServices::Options> scheduler;
    // How the settings are written; none: nothing is written.
    std::function<QCoro::Task<bool>(Config)> saveConfig;
    // The desktop side the controller drives, made once the fixture's store
    // exists; none: no desktop parts.
    std::function<ControllerShell(ControllerFixture &)> shell;
    // A render (no window behind it) in the desktop side, on the fixture's
    // clock: `render`.
    bool render = false;
    // Where the engine link asks the helper service (1: nowhere), and how long.
    quint16 helperPort = 1;
    std::chrono::milliseconds helperLimit{2000};
    // Listens to the engine's events as the program does (a crash marks the
    // engine disconnected and shuts it down).
    bool coreManager = false;
    // The languages the global state loads the texts with, following the
    // language setting as the program does (the program's DesktopLanguages
    // for pictures in another language); none: loads are only recorded.
    Languages *languages = nullptr;

    [[nodiscard]] static ControllerFixtureOptions engineControl(Json control, bool fakeClock = false) {
        ControllerFixtureOptions o;
        o.control = std::move(control);
        o.fakeClock = fakeClock;
        return o;
    }
};

class ControllerFixture {
public:
    explicit ControllerFixture(ControllerFixtureOptions options = {});
    ~ControllerFixture();
    ControllerFixture(const ControllerFixture &) = delete;
    ControllerFixture &operator=(const ControllerFixture &) = delete;

    // Writes the profile's file, stores it and makes it current.
    Profile addProfile(qint64 id, const std::string &yaml, const QString &label = QStringLiteral("Test"));
    // Stores a user script with its file and waits until the scripts cell has it.
    Script addScript(qint64 id, const QString &text);
    // Starts the engine and initialises it; false when it did not connect.
    bool startEngine();
    // Runs the task to its end, driving the fake clock when there is one.
    template <class T>
    T run(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        if (!drive([&task] { return task.isReady(); }, limit)) throw std::runtime_error("task did not finish in time");
        if constexpr (std::is_void_v<T>) {
            auto wrapped = [](QCoro::Task<> &t) -> QCoro::Task<bool> {
                co_await t;
                co_return true;
            }(task);
            (void)takeFinished(wrapped);
        } else {
            return takeFinished(task);
        }
    }

    // Replaces the engine's control file (written beside, then renamed).
    void control(const Json &control);
    // The requests the engine received with that method, oldest first.
    [[nodiscard]] QList<Json> traced(const QString &method) const;
    [[nodiscard]] QString enginePath() const;

    [[nodiscard]] bool logged(const QString &text) const;
    [[nodiscard]] QStringList logLines() const;
    [[nodiscard]] std::optional<QString> engineSelection(const QString &group);
    [[nodiscard]] QList<Group> groups() const { return *c().app.groupsProvider.value(); }
    // The profile as stored.
    [[nodiscard]] std::optional<Profile> profile(qint64 id) const;
    // Runs the event loop (advancing the fake clock when there is one, except
    // while the engine owes an answer: a request to a method the control file
    // silences is owed nothing) until the condition holds or the limit passes.
    bool drive(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20));

    StateContainer &c() const { return *container; }
    AppController &ctl() const { return *controller; }

    std::optional<pelko::testing::FakeClock> clock;
    pelko::testing::TempHome home;
    QString controlPath;
    QString tracePath;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Database> db;
    std::unique_ptr<Debouncer> debouncer;
    std::unique_ptr<StateContainer> container;
    RecordingMessages messages;
    RecordingLanguages languages;
    std::unique_ptr<GlobalState> global;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> core;
    FakeServiceControl serviceControl;
    RefusingElevation elevation;
    bool helperAnswers = true;
    std::unique_ptr<Windows> windows;
    std::unique_ptr<System> system;
    // The controller's parts, made before it as the program makes them.
    ControllerShared shared;
    std::unique_ptr<ConnectFlow> ownFlow;
    std::unique_ptr<FlowStartPort> flowPort;
    NoScheduler noScheduler;
    std::unique_ptr<SchedulerServices> scheduler;
    std::unique_ptr<AppRequestHost> requestHost;
    // The gateway's subscriptions, for "gateway://" profiles.
    FakeSubscriptionSource subscriptions;
    std::unique_ptr<Request> request;
    std::unique_ptr<Throttler> throttler;
    std::unique_ptr<Render> render;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<CoreManagerHost> coreManager;
    // What the controller showed the user: notices, and message dialogs
    // (each answered as confirmed while `messages.viewUp`).
    QStringList &notices = messages.notices;
    QList<MessageRequest> &dialogs = messages.dialogs;

private:
    // Whether a request the engine holds is one it will answer.
    [[nodiscard]] bool engineOwesAnswer() const;

    std::shared_ptr<QStringList> _logs = std::make_shared<QStringList>();
    // Methods the control file tells the engine never to answer.
    QStringList _silentMethods;
};
