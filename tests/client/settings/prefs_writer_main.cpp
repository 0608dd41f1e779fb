// Writes the settings document through Preferences again and again until it is
// killed; prints "writing" once the first write is on disk.

#include "models/preferences.h"
#include "support/memory_secure_storage.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {
QCoro::Task<> writeForever(Preferences &prefs) {
    for (qint64 i = 0;; ++i) {
        Config c;
        c.currentProfileId = i;
        c.networkProps.bypassDomain.fill(QStringLiteral("padding-to-make-the-write-longer.example"), 4000);
        if (!co_await prefs.saveConfig(c)) {
            std::fputs("write failed\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(1);
            co_return;
        }
        if (i == 0) {
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
        }
    }
}
}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    Preferences prefs(QString::fromLocal8Bit(argv[1]), std::make_shared<pelko::testing::MemorySecureStorage>());
    QTimer::singleShot(0, &app, [&prefs] { writeForever(prefs); });
    return QCoreApplication::exec();
}
