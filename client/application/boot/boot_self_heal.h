#pragma once

// The boot's one connection repair: when a gateway request of the start-up
// fails (the guest sign-up, the user's information), the account's repair
// looks for a way through, once per boot and within its limit. A caller that
// asks while the repair runs gets the same answer.

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class BootSelfHeal final {
public:
    // `repair`: true when it found a way through; none: there is no repair.
    BootSelfHeal(std::function<QCoro::Task<bool>()> repair, std::chrono::milliseconds limit);

    QCoro::Task<bool> run();

private:
    std::function<QCoro::Task<bool>()> _repair;
    std::chrono::milliseconds _limit;
    bool _ran = false;
    std::optional<bool> _result;
};
