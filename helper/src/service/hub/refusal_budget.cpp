/*
 * Keeps the times of recent refusals per account under one mutex; admits() compares their number
 * with the budget and drops accounts that have none left.
 */
#include "service/hub/refusal_budget.h"

namespace pelko::helper {

void RefusalBudget::forget(std::deque<Clock::time_point> &times, Clock::time_point now) const {
    while (!times.empty() && now - times.front() >= _window) times.pop_front();
}

bool RefusalBudget::admits(const std::string &account, Clock::time_point now) {
    const std::lock_guard lock(_mutex);
    const auto it = _times.find(account);
    if (it == _times.end()) return true;
    forget(it->second, now);
    if (it->second.empty()) {
        _times.erase(it);
        return true;
    }
    return it->second.size() < _refusals;
}

void RefusalBudget::refused(const std::string &account, Clock::time_point now) {
    const std::lock_guard lock(_mutex);
    auto &times = _times[account];
    forget(times, now);
    times.push_back(now);
    // With a budget of 3, a fourth time pushes out the first; three are enough for admits() to say
    // no.
    if (times.size() > _refusals) times.pop_front();  // only the newest count
}

}  // namespace pelko::helper
