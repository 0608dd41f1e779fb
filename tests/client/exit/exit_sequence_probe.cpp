// A controller over the stand-in engine whose helper service never answers,
// with the system proxy set through the "proxy" channel over the registry
// file given, that then exits. "normal": the exit as the tray's item runs
// it; "quiet-stuck": the quiet exit, with the UI thread stuck right after it
// began. Prints the application log; the process's end is the exit's own.

#include "common/system_proxy/proxy.h"
#include "controller/exit_controller_ext.h"
#include "controller/controller_fixture.h"
#include "platform/file_registry.h"
#include "platform/proxy_channel/system_proxy_channel.h"
#include "plugins/proxy/proxy.h"
#include "support/free_port.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    const QString mode = QString::fromUtf8(argv[1]);
    const bool quiet = mode == u"quiet-stuck"_s;

    // The helper's port refuses while the engine starts (so it starts as our
    // own child), then takes the requests and never answers them.
    const int helperPort = pelko::testing::freeLoopbackPort();
    // The system proxy as the program has it: the channel over the registry
    // file, the facade over the channel, both in the controller's desktop side.
    auto registry = std::make_shared<FileRegistry>(QString::fromUtf8(argv[2]));
    SystemProxyChannel channel(registry, nullptr);
    channel.install();
    installProxy();

    ControllerFixtureOptions options;
    options.helperPort = quint16(helperPort);
    options.helperLimit = std::chrono::minutes(1);
    options.shell = [&channel](ControllerFixture &f) {
        ControllerShell shell;
        shell.proxy = proxy();
        shell.readSystemProxy = [&channel] { return channel.readState(); };
        shell.stopProxyFromAnyThread = [&channel](std::chrono::milliseconds limit) {
            return channel.stopFromAnyThread(limit);
        };
        shell.database = f.db.get();
        return shell;
    };
    ControllerFixture f(options);
    if (!f.startEngine()) return 4;
    QTcpServer silentHelper;
    if (!silentHelper.listen(QHostAddress::LocalHost, quint16(helperPort))) return 2;
    QList<QTcpSocket *> held;
    QObject::connect(&silentHelper, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = silentHelper.nextPendingConnection()) held.push_back(s);
    });

    const int port = pelko::testing::freeLoopbackPort();
    if (!f.run(proxy()->startProxy(port, {}))) return 5;

    std::printf("probe: exit requested\n");
    std::fflush(stdout);
    f.ctl().handleExit(quiet);
    if (quiet) QTimer::singleShot(0, [] { std::this_thread::sleep_for(std::chrono::minutes(1)); });
    QTimer::singleShot(std::chrono::seconds(30), [] { QCoreApplication::exit(3); });
    return app.exec();
}
