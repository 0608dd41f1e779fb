/*
 * Loads the wallet for a purchase and limits how often that happens. A load sets the loading flag,
 * asks the panel, stores the outcome and starts the pause timer, whose end makes a refresh
 * possible again. The owner's callback runs at each of these changes.
 */
#include "common/store_purchase/wallet_loader.h"

#include "common/json_fields.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace pelko::json;

bool isRateLimitAnswer(const Json &shopResult) {
    if (integerAt(shopResult, "code") == std::optional<qint64>(429)) return true;
    const Json *message = memberOf(shopResult, "message");
    if (!message || message->is_null()) return false;
    const QString text = message->is_string() ? QString::fromStdString(message->get<std::string>())
                                              : QString::fromStdString(message->dump());
    // Matches "Rate limit", "rate_limited" and "RATELIMIT" alike.
    static const QRegularExpression rateLimit(u"rate[\\s_-]*limit"_s, QRegularExpression::CaseInsensitiveOption);
    return rateLimit.match(text).hasMatch();
}

WalletLoader::WalletLoader(PanelApi &api, Clock &clock, std::function<void()> changed)
    : _api(api), _changed(std::move(changed)), _cooldown(clock.createTimer([this] {
          // Stopped first, so canRefresh is already true when the callback asks.
          _cooldown->stop();
          _changed();
      })) {}

WalletLoader::~WalletLoader() { _lifetime.end(); }

bool WalletLoader::canRefresh() const { return !_loading && !_cooldown->isActive(); }

QCoro::Task<> WalletLoader::load(bool force) {
    if (_loading) co_return;
    if (_cooldown->isActive()) {
        // Force ends the short pause, but never the one after a rate limit.
        if (!force || _rateLimited) co_return;
        _cooldown->stop();
    }
    _loading = true;
    _changed();
    const Lifetime::Token life = _lifetime.token();
    const GwOutcome<Json> answer = co_await _api.getWallet();
    if (life.ended()) co_return;
    const bool slowDown = answer.ok() && isRateLimitAnswer(answer.value());
    const auto wallet = answer.ok() ? StoreWallet::fromResult(answer.value())
                                    : Result<StoreWallet, StoreError>::failure({StoreError::Kind::format, {}});
    if (wallet.ok()) {
        _wallet = wallet.value();
        _unavailable = false;
        _rateLimited = false;
    } else {
        _unavailable = true;
        _rateLimited = slowDown;
    }
    _loading = false;
    // The pause follows failures too, and starts before the callback so that canRefresh is already
    // false there.
    _cooldown->start(slowDown ? 60s : 5s, false);
    _changed();
}
