#include "common/task/worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// Counts the events that hand a pool's answer to this thread: queued calls
// and a watched future's reports.
class HandBacks final : public QObject {
public:
    HandBacks() { QCoreApplication::instance()->installEventFilter(this); }
    ~HandBacks() override { QCoreApplication::instance()->removeEventFilter(this); }
    HandBacks(const HandBacks &) = delete;
    HandBacks &operator=(const HandBacks &) = delete;

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MetaCall || event->type() == QEvent::FutureCallOut) ++count;
        return false;
    }
};

struct Route {
    std::string name;
    std::function<QCoro::Task<QThread *>()> run;
};

void PrintTo(const Route &route, std::ostream *out) { *out << route.name; }

class WorkerHandBack : public testing::TestWithParam<Route> {};

QThreadPool &privatePool() {
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

TEST_P(WorkerHandBack, RunsOffThisThreadAndAnswersInOneQueuedCall) {
    HandBacks events;
    QCoro::Task<QThread *> running = GetParam().run();
    QThread *ranOn = QCoro::waitFor(running);
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(events.count, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Pools, WorkerHandBack,
    testing::Values(Route{"global", [] { return pelko::task::runInWorker([] { return QThread::currentThread(); }); }},
                    Route{"private",
                          [] { return pelko::task::runOn(privatePool(), [] { return QThread::currentThread(); }); }}),
    [](const testing::TestParamInfo<Route> &info) { return info.param.name; });

// What the awaiter caught ("" when nothing): QCoro::waitFor never ends for
// a task that throws, so the throw is caught inside.
template <class T>
QCoro::Task<std::string> caughtBy(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (const std::runtime_error &e) {
        co_return e.what();
    }
    co_return std::string();
}

TEST(WorkerHandBack, AnEscapingExceptionReachesTheAwaiter) {
    QCoro::Task<std::string> fromPrivate =
        caughtBy(pelko::task::runOn(privatePool(), []() -> int { throw std::runtime_error("disk gone"); }));
    EXPECT_EQ(QCoro::waitFor(fromPrivate), "disk gone");

    QCoro::Task<std::string> fromGlobal =
        caughtBy(pelko::task::runInWorker([] { throw std::runtime_error("no room"); }));
    EXPECT_EQ(QCoro::waitFor(fromGlobal), "no room");
}

// A capture whose release takes a while and says when it is done: the job's
// captures (a staged restore folder, say) must be gone when the caller goes
// on, or they race with what it does next.
struct SlowRelease {
    std::atomic<bool> *released;
    ~SlowRelease() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released->store(true);
    }
};

TEST(WorkerHandBack, WhatTheJobHeldIsReleasedBeforeTheCallerGoesOn) {
    for (const bool global : {true, false}) {
        SCOPED_TRACE(global ? "global" : "private");
        std::atomic<bool> released = false;
        auto held = std::make_shared<SlowRelease>(&released);
        auto job = [held = std::move(held)] { return held != nullptr; };
        // Only the job holds it now.
        QCoro::Task<bool> running =
            global ? pelko::task::runInWorker(std::move(job)) : pelko::task::runOn(privatePool(), std::move(job));
        EXPECT_TRUE(QCoro::waitFor(running));
        EXPECT_TRUE(released.load()) << "the job's capture outlived its answer";
    }
}

}  // namespace
