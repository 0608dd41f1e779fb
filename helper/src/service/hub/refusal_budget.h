#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pelko::helper {

// How many refusals each account may cost the service within a window of
// time. A refusal of an account that runs the client costs a look at all its
// processes' descriptors; past its budget, the account's requests are refused
// before that look, until its oldest refusal leaves the window. Safe to use
// from any thread.
class RefusalBudget {
public:
    using Clock = std::chrono::steady_clock;

    RefusalBudget(unsigned refusals, Clock::duration window) : _refusals(refusals), _window(window) {}

    // Whether the account may still be looked at.
    [[nodiscard]] bool admits(const std::string &account, Clock::time_point now);
    // The account was refused after a look.
    void refused(const std::string &account, Clock::time_point now);

private:
    void forget(std::deque<Clock::time_point> &times, Clock::time_point now) const;

    const unsigned _refusals;
    const Clock::duration _window;
    std::mutex _mutex;
    std::unordered_map<std::string, std::deque<Clock::time_point>> _times;  // oldest first
};

}  // namespace pelko::helper
