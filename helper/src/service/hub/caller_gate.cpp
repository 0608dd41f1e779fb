/*
 * Gives each account one strand on the pool, made at its first request, and puts the refusal
 * budget before the process look.
 */
#include "service/hub/caller_gate.h"

namespace pelko::helper {

CallerGate::Strand CallerGate::strandOf(const std::string &account) {
    const std::lock_guard lock(_strandsMutex);
    const auto it = _strands.find(account);
    if (it != _strands.end()) return it->second;
    return _strands.emplace(account, boost::asio::make_strand(_pool.get_executor())).first->second;
}

std::optional<Caller> CallerGate::lookUp(const CallerAccount &account) {
    if (account.privileged) return trustedCaller(account);
    if (!_budget.admits(account.account, RefusalBudget::Clock::now())) return std::nullopt;
    auto caller = trustedCaller(account);
    // Only a look that found no caller is charged; a refusal by the budget itself adds nothing.
    if (!caller) _budget.refused(account.account, RefusalBudget::Clock::now());
    return caller;
}

}  // namespace pelko::helper
