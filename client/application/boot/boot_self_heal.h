#pragma once

// The boot's one connection repair: when a gateway request of the start-up
// fails (the guest sign-up, the user's information), the account's repair
// looks for a way through, once per boot and within its limit. A caller that
// asks while the repair runs gets the same answer.

#include <QCoroTask>

#include <chrono>
#include <optional>

class BootAccess;

class BootSelfHeal final {
public:
    BootSelfHeal(BootAccess &access, std::chrono::milliseconds limit) : _access(access), _limit(limit) {}

    QCoro::Task<bool> run();

private:
    BootAccess &_access;
    std::chrono::milliseconds _limit;
    bool _ran = false;
    std::optional<bool> _result;
};
