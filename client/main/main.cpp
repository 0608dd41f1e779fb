// PelkoClient: the desktop client.
#include "application/boot.h"
#include "common/desktop_hooks/protocol.h"
#include "common/analytics/crash_directory.h"
#include "common/analytics/crash_reporting_application.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/desktop_hooks/lock.h"
#include "common/scratch_cleanup.h"
#include "platform/desktop/linux/local_link_channel.h"
#include "platform/desktop/linux/quick_renderer_choice.h"
#include "platform/crash/native_crash_host.h"
#include "platform/web_view/web_view_runtime.h"
#include "views/support_chat/chat_warm_up_process.h"
#include "widgets/control_state_accessible.h"
#include "widgets/masked_text_accessible.h"

#include <QApplication>
#include <QCoreApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstring>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

int main(int argc, char **argv) {
    // The support chat's warm-up, started by a running instance: a web page
    // and nothing else, so it takes no lock and writes nothing of the client's.
    if (argc > 1 && std::strcmp(argv[1], chatWarmUpArgument) == 0) return runChatWarmUpChild(argc, argv);
    // Before anything that writes where a running instance writes (its log,
    // store, crash markers, analytics queues): a second instance ends here,
    // handing the running one the link it was started with, if any.
    if (!SingleInstanceLock::instance().acquire(AppPath::instance().lockFilePath())) {
        QCoreApplication forwarding(argc, argv);
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        for (const QString &argument : arguments) {
            if (!LocalLinkChannel::acceptable(argument, Protocol::schemes())) continue;
            (void)LocalLinkChannel::forward(LocalLinkChannel::socketPathFor(AppPath::instance().homeDirPath()),
                                            argument);
            break;
        }
        return 0;
    }
    // What a killed run left behind goes before anything writes.
    removeLeftoverScratchFiles();

    // Armed before any Qt object exists, so a crash anywhere later leaves a marker.
    NativeCrashHost::install({crashDirectoryPath().toStdString(), PELKO_APP_VERSION, "production"});

    // A web view made later shares the windows' OpenGL context, which only
    // the application object's start can arrange.
    WebViewRuntime::prepareBeforeApplication();
    // Widgets for the tray's menu; every window is Qt Quick.
    CrashReportingApplication<QApplication> app(argc, argv);
    // Before the first window: what the accessibility bus may read of a hidden
    // text, and the states and actions of every control.
    MaskedTextAccessible::install();
    ControlStateAccessible::install();
    // Hidden to the tray, the program goes on.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("PelkoClient"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELKO_APP_VERSION));
    // Before the first window exists.
    CommonPrint::instance().log(QStringLiteral("scene graph: ") + applyQuickRendererChoice().reason);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    Boot boot(arguments);
#ifdef PELKO_TEST_SEAMS
    // Tests and the start-up benchmark learn when the first frame is drawn;
    // "exit" also ends the program there.
    const QByteArray firstFrame = qgetenv("PELKO_FIRST_FRAME");
    if (!firstFrame.isEmpty()) {
        QObject::connect(&boot, &Boot::firstFrame, &app, [firstFrame] {
            std::printf("first frame\n");
            std::fflush(stdout);
            if (firstFrame == "exit") QCoreApplication::exit(0);
        });
        QObject::connect(&boot, &Boot::failed, &app, [] {
            std::printf("start failed\n");
            std::fflush(stdout);
        });
        QObject::connect(&boot, &Boot::linkConfirmation, &app, [](const QString &url) {
            std::printf("link confirmation: %s\n", url.toUtf8().constData());
            std::fflush(stdout);
        });
    }
#endif
    boot.start();
    return app.exec();
}
