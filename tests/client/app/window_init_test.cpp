// The window's start before the first view: the single-instance check, the URL
// schemes (written in the background, never waited for) and the window's options.

#include "common/desktop/window.h"
#include "fake_window_service.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>

using namespace std::chrono_literals;
using pelko::testing::FakeWindowService;

namespace {

// A registration that stays in its worker until the test lets it go.
struct HeldRegistration {
    QSemaphore started;
    QSemaphore release;
    std::atomic<int> calls = 0;
    std::function<void()> job() {
        return [this] {
            ++calls;
            started.release();
            release.acquire();
        };
    }
};

TEST(WindowInit, ReadyWhileTheSchemesAreStillBeingWritten) {
    FakeWindowService service;
    HeldRegistration registration;
    bool exited = false;
    Window window({.service = &service,
                   .acquireLock = [] { return true; },
                   .exitProcess = [&exited] { exited = true; },
                   .registerSchemes = registration.job()});
    QCoro::Task<> init = window.init({});
    ASSERT_TRUE(spinUntil([&init] { return init.isReady(); }, 5s));
    // The registration runs in its worker, started by the window's start and
    // not awaited by it.
    EXPECT_TRUE(registration.started.tryAcquire(1, 5000));
    EXPECT_FALSE(exited);
    EXPECT_EQ(service.preventClose, std::optional(true));
    EXPECT_EQ(service.minimumSize, std::optional(Window::kSize));
    EXPECT_EQ(service.maximumSize, std::optional(Window::kSize));
    EXPECT_EQ(service.resizable, std::optional(false));
    registration.release.release();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    EXPECT_EQ(registration.calls.load(), 1);
}

TEST(WindowInit, ASecondInstanceEndsBeforeWritingOrTouchingTheWindow) {
    FakeWindowService service;
    HeldRegistration registration;
    bool exited = false;
    Window window({.service = &service,
                   .acquireLock = [] { return false; },
                   .exitProcess = [&exited] { exited = true; },
                   .registerSchemes = registration.job()});
    QCoro::Task<> init = window.init({});
    ASSERT_TRUE(spinUntil([&init] { return init.isReady(); }, 5s));
    EXPECT_TRUE(exited);
    // Whatever was handed to a worker has run once the pool is idle; a job
    // wrongly started is let go after the pool's time limit.
    if (!QThreadPool::globalInstance()->waitForDone(5000)) registration.release.release();
    EXPECT_EQ(registration.calls.load(), 0);
    EXPECT_FALSE(service.preventClose.has_value());
    EXPECT_FALSE(service.minimumSize.has_value());
    EXPECT_FALSE(service.moved.has_value());
}

}  // namespace
