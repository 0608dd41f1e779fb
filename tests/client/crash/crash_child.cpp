// A program that arms crash capture the way the client's main() does and then
// dies (or survives) in the way its first argument names. The native host
// test runs it and reads what it left in the crash folder.
#include "common/analytics/crash_directory.h"
#include "common/analytics/crash_reporter.h"
#include "common/analytics/crash_reporting_application.h"
#include "common/detached_task.h"
#include "common/analytics/native_crash_marker_reporter.h"
#include "common/future_ext.h"
#include "platform/native_crash_host.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class NullSinks final : public CrashSinks {
public:
    QCoro::Task<bool> trackCrash(CrashEvent) override { co_return true; }
    QCoro::Task<bool> trackSessionStart(qint64, QString, std::optional<QString>, std::optional<QString>) override {
        co_return true;
    }
    QCoro::Task<bool> trackMarkerDrop(qint64, qint64, std::optional<qint64>, std::optional<qint64>) override {
        co_return true;
    }
    QCoro::Task<> recordCrash(QString, QString, qint64, std::optional<QString>, std::optional<QString>) override {
        co_return;
    }
};

class Thrower final : public QObject {
public:
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("thrown by an event handler");
        return QObject::event(e);
    }
};

volatile int g_sink = 0;
volatile int g_depthLimit = 1 << 30;  // never reached: the stack runs out first

int recurse(int depth) {
    volatile char frame[512];
    frame[0] = char(depth);
    if (depth >= g_depthLimit) return frame[0];
    return recurse(depth + 1) + frame[0];
}

void busError() {
    char path[] = "/tmp/crash_child_bus_XXXXXX";
    const int fd = ::mkstemp(path);
    ::unlink(path);
    // A mapping past the end of an empty file: touching it is a bus error.
    auto *page = static_cast<volatile char *>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    g_sink = page[0];
}

QCoro::Task<> failingTask() {
    co_await sleepFor(std::chrono::milliseconds(10));  // fails later, from the event loop
    throw std::runtime_error("thrown by a detached task");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // a test run leaves no core files

    const auto outcome = NativeCrashHost::install({crashDirectoryPath().toStdString(), "3.1.4", "production"});
    if (outcome != NativeCrashHost::InstallOutcome::installed) return 3;

    CrashReportingApplication<QCoreApplication> app(argc, argv);
    NativeCrashMarkerReporter markers(
        {std::make_shared<NullSinks>(), nullptr, crashDirectoryPath, QCoreApplication::applicationPid()});
    CrashReporter reporter({std::make_shared<NullSinks>(), &markers});
    reporter.installHandlers();
    std::printf("ready\n");
    std::fflush(stdout);

    if (mode == "segv") {
        volatile int *p = nullptr;
        *p = 1;
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "fpe") {
        volatile int numerator = 7;  // "1 / x" would be folded into a comparison
        volatile int zero = 0;
        g_sink = numerator / zero;
    } else if (mode == "ill") {
        __builtin_trap();
    } else if (mode == "bus") {
        busError();
    } else if (mode == "stack") {
        g_sink = recurse(0);
    } else if (mode == "terminate") {
        throw std::runtime_error("escaped from main");
    } else if (mode == "qfatal") {
        qFatal("the scene graph is gone");
    } else if (mode == "notify") {
        Thrower target;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&target, &event);
    } else if (mode == "detached") {
        runDetached(failingTask());
        // The loop outlives the task's failure (10 ms in) by far: the process
        // must still be running, and end normally, after it.
        QTimer::singleShot(300, &app, &QCoreApplication::quit);
        app.exec();
    }
    std::printf("survived\n");
    std::fflush(stdout);
    return 0;
}
