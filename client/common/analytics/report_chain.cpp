/*
 * Strings jobs together through the tail link: a run swaps in its own unfinished link, waits on
 * the one it replaced, runs its job and finishes its link, which resumes the run behind it. The
 * swap comes before the first suspension, so call order fixes job order.
 */
#include "common/analytics/report_chain.h"

#include "common/caught.h"

#include <coroutine>
#include <vector>

struct ReportChain::Link {
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiters;

    void finish() {
        // Set before anything resumes, so a run that meets this link afterwards passes without
        // suspending.
        finished = true;
        auto waiting = std::move(waiters);
        for (auto handle : waiting) handle.resume();
    }
};

namespace {

struct AfterLink {
    ReportChain::Link *link;
    [[nodiscard]] bool await_ready() const noexcept { return link == nullptr || link->finished; }
    void await_suspend(std::coroutine_handle<> handle) { link->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> ReportChain::run(std::function<QCoro::Task<>()> job) {
    auto previous = _tail;
    auto mine = std::make_shared<Link>();
    _tail = mine;
    co_await AfterLink{previous.get()};
    previous.reset();
    try {
        auto task = job();
        co_await task;
    } catch (...) {
        // One failed change must not stall every later one.
        reportCaught(QStringLiteral("client report: store change failed"));
    }
    mine->finish();
}
