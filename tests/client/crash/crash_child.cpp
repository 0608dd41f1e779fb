// A program that arms crash capture the way the client's main() does and then
// dies (or survives) in the way its first argument names; a second argument
// "analytics-off" makes analytics refuse every crash. The native host test
// runs it and reads what it left in the crash folder.
#include "common/analytics/crash_directory.h"
#include "common/analytics/crash_reporter.h"
#include "common/analytics/crash_reporting_application.h"
#include "common/detached_task.h"
#include "common/analytics/native_crash_marker_reporter.h"
#include "common/future_ext.h"
#include "common/task/worker.h"
#include "database/sql_worker.h"
#include "platform/crash/native_crash_host.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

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

// Analytics that queues every crash, or (switched off) none.
class NullSinks final : public CrashSinks {
public:
    explicit NullSinks(bool queues = true) : _queues(queues) {}

    QCoro::Task<bool> trackCrash(CrashEvent) override { co_return _queues; }
    QCoro::Task<bool> trackSessionStart(qint64, QString, std::optional<QString>, std::optional<QString>) override {
        co_return true;
    }
    QCoro::Task<bool> trackMarkerDrop(qint64, qint64, std::optional<qint64>, std::optional<qint64>) override {
        co_return true;
    }
    QCoro::Task<> recordCrash(QString, QString, qint64, std::optional<QString>, std::optional<QString>) override {
        co_return;
    }

private:
    bool _queues;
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
    const bool analyticsOn = !(argc > 2 && std::string(argv[2]) == "analytics-off");
    CrashReporter reporter({std::make_shared<NullSinks>(analyticsOn), &markers});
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
    } else if (mode == "stack-worker") {
        // A thread of the worker pool runs out of stack.
        QCoro::Task<int> job = pelko::task::runInWorker([] { return recurse(0); });
        QTimer::singleShot(20000, &app, &QCoreApplication::quit);
        app.exec();
    } else if (mode == "stack-pool") {
        QThreadPool pool;  // a pool of one's own, as the preferences and analytics stores keep
        QFuture<void> job = QtConcurrent::run(&pool, pelko::task::workerJob([] { g_sink = recurse(0); }));
        job.waitForFinished();
    } else if (mode == "stack-sql") {
        SqlWorker worker;  // the database's own thread
        worker.post([] { g_sink = recurse(0); });
        worker.stop();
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
