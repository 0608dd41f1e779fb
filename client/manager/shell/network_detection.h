#pragma once

// The public-address check behind the dashboard's network card. A burst of
// triggers makes one check, 300 ms after the last; a new check cancels the
// one under way, whose late answer then changes nothing. While the proxy
// stays stopped, a known address is not looked up again. Every check ends
// its loading: with the address, or without one when every source failed or
// the check failed, so the card can offer to try again.

#include "common/lifetime.h"
#include "common/cancel_token.h"
#include "models/ip_info.h"
#include "common/result.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Debouncer;
class StateContainer;

class NetworkDetection {
public:
    using CheckIp = std::function<QCoro::Task<Result<IpInfo>>(std::shared_ptr<CancelToken>)>;
    static constexpr std::chrono::milliseconds kDebounce{300};

    struct Deps {
        StateContainer &container;
        CheckIp checkIp;                 // Request.checkIp
        Debouncer *debouncer = nullptr;  // none: the process-wide one
    };

    explicit NetworkDetection(Deps deps);
    ~NetworkDetection();
    NetworkDetection(const NetworkDetection &) = delete;
    NetworkDetection &operator=(const NetworkDetection &) = delete;

    void startCheck();
    QCoro::Task<> checkIp();

private:
    Deps _deps;
    std::optional<bool> _lastIsStart;
    std::shared_ptr<CancelToken> _cancelToken;
    qint64 _checkStartedAt = 0;  // strictly increasing, in ms
    Lifetime _lifetime;
};
