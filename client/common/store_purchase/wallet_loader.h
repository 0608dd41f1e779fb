#pragma once

// The wallet as a purchase loads it: one load at a time, then a pause before
// the next (5 s, a minute after the server said it was rate limited) so a
// user pressing refresh cannot hammer the panel. A wallet loaded before stays
// as the last known one when a later load fails.

#include "common/clock.h"
#include "common/lifetime.h"
#include "common/panel/panel_api.h"
#include "common/store_catalog/store_wallet.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class WalletLoader {
public:
    // `changed` runs after every change of what the loader shows.
    WalletLoader(PanelApi &api, Clock &clock, std::function<void()> changed);
    ~WalletLoader();
    WalletLoader(const WalletLoader &) = delete;
    WalletLoader &operator=(const WalletLoader &) = delete;

    // Ignored while a load runs or during the pause; `force` cuts the pause
    // short unless the last answer was a rate limit.
    QCoro::Task<> load(bool force = false);

    [[nodiscard]] const std::optional<StoreWallet> &wallet() const { return _wallet; }
    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] bool unavailable() const { return _unavailable; }
    [[nodiscard]] bool rateLimited() const { return _rateLimited; }
    // Loaded, and neither loading nor failed since.
    [[nodiscard]] bool ready() const { return _wallet && !_loading && !_unavailable; }
    // The refresh action is offered: no load runs and no pause is on.
    [[nodiscard]] bool canRefresh() const;

private:
    PanelApi &_api;
    std::function<void()> _changed;
    std::unique_ptr<ClockTimer> _cooldown;
    std::optional<StoreWallet> _wallet;
    bool _loading = false;
    bool _unavailable = false;
    bool _rateLimited = false;
    Lifetime _lifetime;
};

// A wallet answer that asks the client to slow down: code 429, or a message
// that speaks of a rate limit.
[[nodiscard]] bool isRateLimitAnswer(const Json &shopResult);
