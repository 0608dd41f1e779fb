// A client as far as the system proxy is concerned: the "proxy" channel over
// the registry of the environment's home, and the system-proxy manager with
// the proxy started on the given port. It prints "guard <pid>" once it has
// started the crash guard and "connected" once the registry holds its proxy,
// then runs until it is killed.
//
//   proxy_client_stub <port> <crash guard path>

#include "common/proxy.h"
#include "manager/proxy_manager.h"
#include "platform/file_registry.h"
#include "platform/system_proxy_channel.h"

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
}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) return 2;
    const int port = args[1].toInt();

    SystemProxyChannel channel(std::make_shared<FileRegistry>(FileRegistry::defaultPath()), nullptr);
    channel.install();
    installProxy();

    StateCell<ProxyState> source(ProxyState{true, true, {u"localhost"_s}, port});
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

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&channel, &poll] {
        [](SystemProxyChannel &c, QTimer &t) -> QCoro::Task<> {
            QCoro::Task<Result<SystemProxyState, RegistryError>> reading = c.readState();
            const auto s = co_await std::move(reading);
            if (s && s->isClients() && t.isActive()) {
                t.stop();
                say(u"connected"_s);
            }
        }(channel, poll);
    });
    poll.start(20);
    return app.exec();
}
