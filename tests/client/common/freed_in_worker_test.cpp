/*
 * Checks on which thread a shared object is destroyed. A probe reports the thread of its
 * destructor through a promise, and the tests wait on the matching future and compare that thread
 * with their own.
 */
#include "common/task/freed_in_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Tells which thread freed it.
class Probe {
public:
    explicit Probe(int value) : value(value), _freed(std::make_shared<std::promise<std::thread::id>>()) {}
    Probe(Probe &&) = default;
    // A moved-from probe has lost its pointer and stays silent, so only the final holder of the
    // value reports. Setting the promise twice would throw.
    ~Probe() {
        if (_freed) _freed->set_value(std::this_thread::get_id());
    }
    [[nodiscard]] std::future<std::thread::id> freed() const { return _freed->get_future(); }

    int value;

private:
    std::shared_ptr<std::promise<std::thread::id>> _freed;
};

TEST(ShareFreedInWorker, StaysWhileOwnedAndIsFreedInAWorkerAfterTheLastOwner) {
    Probe probe(7);
    // The future has to be taken before the probe is moved, because the move empties its pointer.
    std::future<std::thread::id> freed = probe.freed();
    auto shared = pelko::task::shareFreedInWorker(std::move(probe));
    auto copy = shared;
    shared.reset();
    // The second owner still holds the object, so the wait must run out.
    EXPECT_EQ(freed.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(copy->value, 7);
    copy.reset();
    ASSERT_EQ(freed.wait_for(5s), std::future_status::ready);
    EXPECT_NE(freed.get(), std::this_thread::get_id());
}

TEST(ReleaseInWorker, FreesTheLastReferenceInAWorker) {
    Probe probe(1);
    std::future<std::thread::id> freed = probe.freed();
    pelko::task::releaseInWorker(std::make_shared<Probe>(std::move(probe)));
    ASSERT_EQ(freed.wait_for(5s), std::future_status::ready);
    EXPECT_NE(freed.get(), std::this_thread::get_id());
    pelko::task::releaseInWorker(std::shared_ptr<Probe>());  // nothing to drop
}

}  // namespace
