#pragma once

// Boost 1.74's headers rely on std::exchange without including <utility>.
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "service/hub/caller_process.h"
#include "service/hub/refusal_budget.h"

namespace pelko::helper {

// Where the caller of a request is looked up, and where the request's route
// then runs: on workers of its own, never on the threads that answer ping.
// Each account's requests run one after another, so an account that makes
// its requests costly (a flood of refusals, a file that is slow to read) holds
// one worker at most and delays only itself; and it is looked at no more often
// than its refusal budget allows.
class CallerGate {
public:
    CallerGate(unsigned workers, unsigned refusals, RefusalBudget::Clock::duration window)
        : _pool(workers), _budget(refusals, window) {}
    CallerGate(const CallerGate &) = delete;
    CallerGate &operator=(const CallerGate &) = delete;
    // Waits for the work it runs.
    ~CallerGate() { _pool.join(); }

    // Calls `route(std::optional<Caller>)` on a worker of the gate: none when
    // the caller may not drive the engine.
    template <class Route>
    void check(TcpEndpoint peer, TcpEndpoint local, Route route) {
        boost::asio::post(_pool, [this, peer, local, route = std::move(route)]() mutable {
            auto account = callerAccount(peer, local);
            if (!account) {
                route(std::optional<Caller>());
                return;
            }
            boost::asio::post(
                strandOf(account->account),
                [this, account = std::move(*account), route = std::move(route)]() mutable { route(lookUp(account)); });
        });
    }

private:
    using Strand = boost::asio::strand<boost::asio::thread_pool::executor_type>;

    Strand strandOf(const std::string &account);
    std::optional<Caller> lookUp(const CallerAccount &account);

    boost::asio::thread_pool _pool;
    RefusalBudget _budget;
    std::mutex _strandsMutex;
    // One for each account that ever called; never dropped: as few as the
    // machine's accounts.
    std::map<std::string, Strand> _strands;
};

}  // namespace pelko::helper
