// The system-proxy manager: what it asks of the channel for each state, the
// crash guard it starts once, the 15 s guard that takes an overwritten setting
// back, and a company proxy that comes through a whole session unharmed.

#include "manager/start/proxy_manager.h"
#include "plugins/proxy/proxy.h"
#include "proxy_fixture.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

// The proxy state the manager follows, as the application would set it.
struct StateSource {
    StateCell<ProxyState> source;
    // The cell's function captures this and reads the source declared above it, so the struct has
    // to stay in place and the source must be built first.
    LazyCell<Derived<ProxyState>> cell{CellLife::disposable, [this] {
                                           auto d = std::make_unique<Derived<ProxyState>>();
                                           d->compute([this] { return source.value(); });
                                           return d;
                                       }};
    // The defaults match the "start 7890 localhost" that the tests expect. Events are drained
    // before returning, so the manager has already reacted when the next line of a test looks at
    // what was recorded.
    void set(bool isStart, bool systemProxy, qint64 port = 7890, QList<QString> bypass = {u"localhost"_s}) {
        source.set(ProxyState{isStart, systemProxy, std::move(bypass), port});
        drainEvents();
    }
};

// Records the facade's calls instead of sending them.
class RecordingPlatform final : public plugins::ProxyPlatform {
public:
    // Answers with success at once and touches no registry; a start on 7890 with one bypass entry
    // is recorded as "start 7890 localhost".
    QCoro::Task<plugins::ProxyAnswer> startProxy(int port, QList<QString> bypass) override {
        calls.push_back(u"start "_s + QString::number(port) + u' ' + QStringList(bypass).join(u','));
        co_return plugins::ProxyAnswer::success(true);
    }
    QCoro::Task<plugins::ProxyAnswer> stopProxy() override {
        calls.push_back(u"stop"_s);
        co_return plugins::ProxyAnswer::success(true);
    }
    QStringList calls;
};

struct Spawned {
    QString program;
    QStringList arguments;
};

struct ManagerFixture {
    ManagerFixture() {
        auto platform = std::make_unique<RecordingPlatform>();
        // The plain pointer is taken before ownership moves to the facade's platform slot. It
        // stays valid until the destructor empties that slot, which also keeps the recorder from
        // leaking into later tests.
        recorded = platform.get();
        plugins::ProxyPlatform::setInstance(std::move(platform));
        // The manager looks for the crash guard's file before spawning it, so a file must exist at
        // that path. It is never run, since spawnDetached below merely records the request.
        guard.write("bin/PelkoClientGuard", "#!/bin/sh\n");
    }
    ~ManagerFixture() { plugins::ProxyPlatform::setInstance(nullptr); }

    ProxyManagerDeps deps() {
        ProxyManagerDeps d;
        d.isExiting = [this] { return exiting; };
        d.proxy = &facade;
        // The member is read anew on each call, so a test can change what the guard will find
        // between two ticks.
        d.readSettings = [this]() -> QCoro::Task<Result<InternetSettings, RegistryError>> { co_return settings; };
        d.log = [this](const QString &line, LogLevel) { log.push_back(line); };
        d.console = [](const QString &) {};
        d.guardPath = QString::fromStdString((guard / "bin/PelkoClientGuard").string());
        d.pid = 4242;
        d.spawnDetached = [this](const QString &program, const QStringList &arguments, QString &error) {
            // Failed attempts are recorded as well, so the size of the list counts tries and not
            // successes.
            spawned.push_back({program, arguments});
            if (spawnFails) error = u"No such file or directory"_s;
            return !spawnFails;
        };
        return d;
    }

    // The tests create the manager after this fixture, so it is destroyed first, while the clock,
    // the state and the lambdas' captured members still exist.
    FakeClock clock;
    StateSource state;
    plugins::Proxy facade;
    RecordingPlatform *recorded = nullptr;
    pelko::testing::TempDir guard;
    bool exiting = false;
    bool spawnFails = false;
    // By default the registry shows the client's own proxy on 7890, so a tick of the 15 s guard
    // finds nothing to take back unless a test changes this.
    Result<InternetSettings, RegistryError> settings = InternetSettings{1u, u"127.0.0.1:7890"_s, {}};
    QStringList log;
    QList<Spawned> spawned;
};

TEST(ProxyManager, FollowsTheStateAndStartsTheCrashGuardOnce) {
    ManagerFixture f;
    ProxyManager manager(f.state.cell.watch(), f.deps());
    drainEvents();
    // A client that starts stopped lets go of the system proxy at once.
    EXPECT_EQ(f.recorded->calls, QStringList{u"stop"_s});

    f.state.set(true, true);
    f.state.set(true, true);  // equal: nothing
    f.state.set(true, false);
    f.state.set(true, true, 7891);
    // While the application is exiting, a state that asks for the proxy on 7892 leads to a stop
    // instead of a start, which accounts for the last "stop" in the list.
    f.exiting = true;
    f.state.set(true, true, 7892);
    EXPECT_EQ(f.recorded->calls,
              (QStringList{u"stop"_s, u"start 7890 localhost"_s, u"stop"_s, u"start 7891 localhost"_s, u"stop"_s}));
    // There were two starts, on 7890 and 7891, but one spawn: the crash guard keeps the port of
    // the first start in its arguments.
    ASSERT_EQ(f.spawned.size(), 1);
    EXPECT_EQ(f.spawned[0].program, f.deps().guardPath);
    EXPECT_TRUE(QFileInfo(f.spawned[0].program).isAbsolute());
    EXPECT_EQ(f.spawned[0].arguments, (QStringList{u"--spawn"_s, u"4242"_s, u"7890"_s}));
    EXPECT_EQ(f.log, QStringList{u"[crash-guard] spawned (pid=4242, port=7890)"_s});
}

TEST(ProxyManager, AMissingCrashGuardIsLoggedOnceAndAFailedSpawnIsTriedAgain) {
    {
        ManagerFixture f;
        auto deps = f.deps();
        deps.guardPath = QString::fromStdString((f.guard / "bin/absent").string());
        ProxyManager manager(f.state.cell.watch(), deps);
        f.state.set(true, true);
        f.state.set(false, true);
        f.state.set(true, true);
        EXPECT_TRUE(f.spawned.isEmpty());
        // The second start finds the file missing again but adds no second line to the log.
        EXPECT_EQ(f.log, QStringList{u"[crash-guard] "_s + deps.guardPath + u" missing, skip"_s});
    }
    {
        ManagerFixture f;
        f.spawnFails = true;
        ProxyManager manager(f.state.cell.watch(), f.deps());
        f.state.set(true, true);
        f.spawnFails = false;
        // The state has to go through stopped, because setting an equal state again would not
        // reach the manager. The failure did not count as started, so the next start tries once
        // more and makes 2 attempts.
        f.state.set(false, true);
        f.state.set(true, true);
        EXPECT_EQ(f.spawned.size(), 2);
        EXPECT_EQ(f.log, (QStringList{u"[crash-guard] spawn failed: No such file or directory"_s,
                                      u"[crash-guard] spawned (pid=4242, port=7890)"_s}));
    }
}

TEST(ProxyManager, TheGuardTakesBackAnOverwrittenSetting) {
    struct Case {
        const char *name;
        InternetSettings read;
        const char *line;  // none: nothing to take back
    };
    // The server is compared as text, not by where it leads: "localhost:7890" names the same port
    // and is still taken back. Values missing from the registry are logged as enable=0 and an
    // empty server.
    const Case cases[] = {
        {"intact", {1u, u"127.0.0.1:7890"_s, {}}, nullptr},
        {"another server",
         {1u, u"10.0.0.1:3128"_s, {}},
         "[proxy-guard] system proxy overwritten externally (enable=1, server=\"10.0.0.1:3128\", expected "
         "127.0.0.1:7890), reclaimed"},
        {"the port under a host name",
         {1u, u"localhost:7890"_s, {}},
         "[proxy-guard] system proxy overwritten externally (enable=1, server=\"localhost:7890\", expected "
         "127.0.0.1:7890), reclaimed"},
        {"switched off",
         {std::nullopt, std::nullopt, std::nullopt},
         "[proxy-guard] system proxy overwritten externally (enable=0, server=\"\", expected 127.0.0.1:7890), "
         "reclaimed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManagerFixture f;
        ProxyManager manager(f.state.cell.watch(), f.deps());
        f.state.set(true, true);
        // Start-up has left a stop, a start and the spawn line behind; clearing them leaves just
        // what the tick below causes.
        f.log.clear();
        f.recorded->calls.clear();
        f.settings = c.read;
        f.clock.advance(15s);
        drainEvents();
        if (c.line) {
            EXPECT_EQ(f.log, QStringList{QString::fromUtf8(c.line)});
            // Taking the setting back is an ordinary start with the port and bypass list of the
            // current state.
            EXPECT_EQ(f.recorded->calls, QStringList{u"start 7890 localhost"_s});
        } else {
            EXPECT_TRUE(f.log.isEmpty());
            EXPECT_TRUE(f.recorded->calls.isEmpty());
        }
    }
}

TEST(ProxyManager, TheGuardRestsWhileStoppedOrExitingAndLogsARegistryFailure) {
    ManagerFixture f;
    // Empty settings would count as switched off, so if the guard checked during one of the three
    // ticks below, an "overwritten" line would appear. The ticks cover the system proxy turned
    // off, the client stopped and the application exiting.
    f.settings = InternetSettings{};
    ProxyManager manager(f.state.cell.watch(), f.deps());
    f.state.set(true, false);
    f.clock.advance(15s);
    f.state.set(false, true);
    f.clock.advance(15s);
    f.state.set(true, true);
    f.exiting = true;
    f.clock.advance(15s);
    drainEvents();
    EXPECT_EQ(f.log, QStringList{u"[crash-guard] spawned (pid=4242, port=7890)"_s});

    // No new state is set here: the guard resumes on its next tick once exiting is false again. An
    // unreadable registry is reported and is not mistaken for an overwritten setting.
    f.exiting = false;
    f.settings = RegistryError{RegistryError::Kind::unreadable, u"registry file unreadable"_s};
    f.clock.advance(15s);
    drainEvents();
    EXPECT_EQ(f.log.back(), u"[proxy-guard] registry check failed: registry file unreadable"_s);
}

// With the real channel and registry file: the guard takes the setting back
// within one tick, and a company proxy comes through launch, connect and
// disconnect exactly as it was.
struct LiveFixture : ChannelFixture {
    ProxyManagerDeps deps() {
        ProxyManagerDeps d;
        d.isExiting = [] { return false; };
        d.proxy = proxy();
        d.readSettings = [this]() -> QCoro::Task<Result<InternetSettings, RegistryError>> {
            QCoro::Task<Result<SystemProxyState, RegistryError>> reading = channel.readState();
            const auto s = co_await std::move(reading);
            if (!s) co_return s.error();
            co_return s->settings;
        };
        d.log = [this](const QString &line, LogLevel) { log.push_back(line); };
        d.console = [](const QString &) {};
        // Nothing exists at this path, so no real crash guard process is started. The manager logs
        // it as missing and carries on, hence the tests look for a line in the log and do not
        // compare the whole of it.
        d.guardPath = u"/nonexistent/PelkoClientGuard"_s;
        return d;
    }
    // Waits until the channel's queued requests have run.
    void settle() {
        // State reads queue behind earlier requests, so once this one is answered, the starts and
        // stops made before it have run. The events drained afterwards let the manager's own
        // continuations finish.
        auto reading = channel.readState();
        (void)awaitTask(reading, 20s);
        drainEvents();
    }
    FakeClock clock;
    StateSource state;
    QStringList log;
};

TEST(ProxyManager, TheGuardReclaimsWithinOneTick) {
    LiveFixture f;
    ProxyManager manager(f.state.cell.watch(), f.deps());
    f.state.set(true, true);
    f.settle();
    ASSERT_EQ(f.now().server(), u"127.0.0.1:7890"_s);
    // This write goes straight to the registry file, past the channel, as another program's would.
    f.set(InternetSettings{1u, u"10.0.0.1:3128"_s, std::nullopt});
    f.clock.advance(15s);
    // Advancing the clock merely triggers the check; the read and the new start still pass through
    // the channel's queue, so the file is polled in real time until the server is back.
    ASSERT_TRUE(spinUntil([&] { return f.now().server() == u"127.0.0.1:7890"_s; }, 10s));
    EXPECT_TRUE(f.log.contains(u"[proxy-guard] system proxy overwritten externally (enable=1, "
                               u"server=\"10.0.0.1:3128\", expected 127.0.0.1:7890), reclaimed"_s));
}

TEST(ProxyManager, ACompanyProxySurvivesLaunchConnectAndDisconnect) {
    LiveFixture f;
    const InternetSettings company{1u, u"proxy.corp.example:8080"_s, u"*.corp.example;<local>"_s};
    // The company's values must be in place before the manager exists, because its first "stopped"
    // is sent as soon as it is created.
    f.set(company);
    ProxyManager manager(f.state.cell.watch(), f.deps());
    f.settle();
    EXPECT_EQ(f.now(), company);  // the first "stopped" at launch
    f.state.set(true, true);
    f.settle();
    // The start replaces all three values; the company's bypass list is not merged with the
    // client's.
    EXPECT_EQ(f.now(), (InternetSettings{1u, u"127.0.0.1:7890"_s, u"localhost"_s}));
    f.state.set(false, true);
    f.settle();
    // The stop restores the bypass list along with the server and the enable value, since the
    // whole of what the start replaced has to return.
    EXPECT_EQ(f.now(), company);
}

}  // namespace
