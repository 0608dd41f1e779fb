// A client as far as the system proxy is concerned: the "proxy" channel over
// the registry of the environment's home and the system-proxy manager.
//
//   proxy_client_stub <port> <crash guard>
//       the proxy started on the port at once
//   proxy_client_stub <port> <crash guard> <engine> <engine home>
//       the proxy started by a start transaction against the stand-in engine
//       (its config.yaml in the home names the mixed port)
//   proxy_client_stub <port> <crash guard> --stopped
//       a client starting up stopped: it lets go of the system proxy
//
// It prints "guard <pid>" once it has started the crash guard, "proxy
// connected" once the registry holds its proxy (or "proxy stopped" once it
// has let go), and runs until it is killed.

#include "common/system_proxy/proxy.h"
#include "core/core_service.h"
#include "manager/start/proxy_manager.h"
#include "start/scripted_start_steps.h"
#include "manager/start/safe_start_transaction.h"
#include "manager/start/wait_for_listening.h"
#include "platform/file_registry.h"
#include "platform/proxy_channel/system_proxy_channel.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void say(const QString &line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The start as the controller runs it, with the steps this stub has.
QCoro::Task<> start(CoreService &engine, StateCell<ProxyState> &state, QString home, int port) {
    QCoro::Task<Result<void>> starting = engine.start();
    if (!(co_await std::move(starting)).ok()) co_return say(u"engine did not start"_s);
    QCoro::Task<bool> initialising = engine.init(InitParams{home, 1});
    co_await std::move(initialising);
    QCoro::Task<QString> configuring = engine.setupConfig(SetupParams{{}, u"http://127.0.0.1:1/"_s});
    co_await std::move(configuring);
    ScriptedStartSteps::Script script;
    script.apply = ProfileApplyResult{true, ProfileApplyStage::done, {}, 1, GlobalSyncStatus::skippedNotGlobalMode};
    ScriptedStartSteps steps(script, {engine, state, port});
    steps.log = [](const QString &line) { say(u"[safe-start] "_s + line); };
    QCoro::Task<StartOutcome> running = runSafeStartTransaction(StartTrigger::manual, steps);
    co_await std::move(running);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 4 && args.size() != 5) return 2;
    const int port = args[1].toInt();
    const bool stopped = args.size() == 4 && args[3] == u"--stopped"_s;
    const bool withEngine = args.size() == 5;

    SystemProxyChannel channel(std::make_shared<FileRegistry>(FileRegistry::defaultPath()), nullptr);
    channel.install();
    installProxy();

    StateCell<ProxyState> source(ProxyState{!stopped && !withEngine, true, {u"localhost"_s}, port});
    LazyCell<Derived<ProxyState>> cell(CellLife::disposable, [&source] {
        auto d = std::make_unique<Derived<ProxyState>>();
        d->compute([&source] { return source.value(); });
        return d;
    });
    ProxyManagerDeps deps;
    deps.isExiting = [] { return false; };
    deps.proxy = proxy();
    deps.readSettings = [&channel]() -> QCoro::Task<Result<InternetSettings, RegistryError>> {
        QCoro::Task<Result<SystemProxyState, RegistryError>> reading = channel.readState();
        const auto s = co_await std::move(reading);
        if (!s) co_return s.error();
        co_return s->settings;
    };
    deps.log = [](const QString &line, LogLevel) { say(line); };
    deps.console = [](const QString &) {};
    deps.guardPath = args[2];
    deps.spawnDetached = [](const QString &program, const QStringList &arguments, QString &error) {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, arguments, QString(), &pid)) {
            error = u"cannot start"_s;
            return false;
        }
        say(u"guard "_s + QString::number(pid));
        return true;
    };
    ProxyManager manager(cell.watch(), deps);

    std::unique_ptr<CoreService> engine;
    if (withEngine) {
        CoreServiceOptions options;
        options.corePath = args[3];
        options.helperPort = 1;
        engine = std::make_unique<CoreService>(options);
        start(*engine, source, args[4], port);
    }

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&channel, &poll, stopped] {
        [](SystemProxyChannel &c, QTimer &t, bool waitForStop) -> QCoro::Task<> {
            QCoro::Task<Result<SystemProxyState, RegistryError>> reading = c.readState();
            const auto s = co_await std::move(reading);
            if (!s || !t.isActive() || s->isClients() == waitForStop) co_return;
            t.stop();
            say(waitForStop ? u"proxy stopped"_s : u"proxy connected"_s);
        }(channel, poll, stopped);
    });
    poll.start(20);
    return app.exec();
}
