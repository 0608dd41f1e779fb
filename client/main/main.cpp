// PelkoClient: the desktop client.
#include "application/boot.h"
#include "common/analytics/crash_directory.h"
#include "common/analytics/crash_reporting_application.h"
#include "common/app_path.h"
#include "common/lock.h"
#include "common/scratch_cleanup.h"
#include "platform/native_crash_host.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

int main(int argc, char **argv) {
    // Before anything that writes where a running instance writes (its log,
    // store, crash markers, analytics queues): a second instance ends here.
    if (!SingleInstanceLock::instance().acquire(AppPath::instance().lockFilePath())) return 0;
    // What a killed run left behind goes before anything writes.
    removeLeftoverScratchFiles();

    // Armed before any Qt object exists, so a crash anywhere later leaves a marker.
    NativeCrashHost::install({crashDirectoryPath().toStdString(), PELKO_APP_VERSION, "production"});

    CrashReportingApplication<QGuiApplication> app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("PelkoClient"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELKO_APP_VERSION));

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
    }
#endif
    boot.start();
    return app.exec();
}
