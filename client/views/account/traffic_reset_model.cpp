/*
 * Decides which traffic reset card the account page shows and sends the request. show() takes the
 * usage ratio and, once it reaches eligibleRatio, fetches the status a single time; state()
 * reduces ratio and status to one word, from which title() and detail() choose their texts.
 * submitNow() then either sets a pending status itself or fetches the status again. The flags
 * _loading and _submitting keep two runs of the same request from overlapping.
 */
#include "views/account/traffic_reset_model.h"

#include "common/detached_task.h"
#include "common/json_fields.h"
#include "l10n/app_localizations.h"
#include "views/account/account_backend.h"

using namespace Qt::StringLiterals;

namespace {

QString resetStatusText(const Json &object, std::string_view key) {
    const Json *value = pelko::json::memberOf(object, key);
    if (!value || value->is_null()) return {};
    if (value->is_string()) return QString::fromStdString(value->get<std::string>());
    // Values other than strings become their JSON text, so an unexpected number is shown rather
    // than raising a type error.
    return QString::fromStdString(value->dump());
}

}  // namespace

TrafficResetModel::TrafficResetModel(AccountBackend &backend, QObject *parent)
    : QObject(parent), _backend(backend), _texts(std::make_unique<AppLocalizations>()) {
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &TrafficResetModel::changed);
}

TrafficResetModel::~TrafficResetModel() = default;

QString TrafficResetModel::state() const {
    // An empty state means there is nothing to show: the ratio is too low, or no status has been
    // read.
    if (_ratio < eligibleRatio || !_status) return {};
    // Only the boolean true allows a request; it wins over any status.
    if (pelko::json::flagOr(*_status, "can_request", false)) return u"request"_s;
    const Json *status = pelko::json::memberOf(*_status, "status");
    // An absent or null status becomes "none", which, like any unknown word, falls through to the
    // empty state.
    const QString value = status && !status->is_null() ? resetStatusText(*_status, "status") : u"none"_s;
    if (value == u"pending"_s || value == u"approved"_s || value == u"rejected"_s) return value;
    return {};
}

QString TrafficResetModel::title() const {
    const QString s = state();
    if (s == u"request"_s) return _texts->trafficResetRequest();
    if (s == u"pending"_s) return _texts->trafficResetPending();
    if (s == u"approved"_s) return _texts->trafficResetApproved();
    if (s == u"rejected"_s) return _texts->trafficResetRejected();
    return {};
}

QString TrafficResetModel::detail() const {
    const QString s = state();
    if (s == u"pending"_s) return _texts->trafficResetPendingDesc();
    if (s != u"rejected"_s) return {};
    QStringList lines;
    // _status holds a value here, because state() returns "rejected" only when it does.
    const QString note = resetStatusText(*_status, "review_note");
    if (!note.isEmpty()) lines << note;
    if (resetStatusText(*_status, "reason") == u"cooldown"_s) lines << _texts->trafficResetCooldown();
    return lines.join(u'\n');
}

void TrafficResetModel::show(double ratio) {
    if (ratio != _ratio) {
        _ratio = ratio;
        Q_EMIT changed();
    }
    // The status is fetched only while none is held, so repeated calls cost nothing after a
    // success, but the next call after a failed fetch tries again.
    if (_ratio >= eligibleRatio && !_status && !_loading) runDetached(loadStatus());
}

QCoro::Task<> TrafficResetModel::loadStatus() {
    if (_ratio < eligibleRatio || _loading) co_return;
    const Lifetime::Token life = _lifetime.token();
    // Set before the wait, so that a second call in the meantime returns at the check above.
    _loading = true;
    auto reading = _backend.trafficResetStatus();
    std::optional<Json> status = co_await std::move(reading);
    if (life.ended()) co_return;
    _loading = false;
    // A failed fetch also drops an older status, which makes state() empty until a later fetch
    // succeeds.
    _status = status && status->is_object() ? std::move(status) : std::nullopt;
    Q_EMIT changed();
}

void TrafficResetModel::submit() { runDetached(submitNow()); }

QCoro::Task<> TrafficResetModel::submitNow() {
    if (_submitting) co_return;
    const Lifetime::Token life = _lifetime.token();
    _submitting = true;
    Q_EMIT changed();
    auto asking = _backend.trafficResetRequest();
    const std::optional<GwResult> answer = co_await std::move(asking);
    if (life.ended()) co_return;
    _submitting = false;
    // No answer and a non-zero code are treated alike. The status is then fetched again, as the
    // one held may no longer match the gateway's.
    if (!answer || answer->code != 0) {
        Q_EMIT notify(_texts->trafficResetFailed());
        Q_EMIT changed();
        auto reloading = loadStatus();
        co_await std::move(reloading);
        co_return;
    }
    Q_EMIT notify(_texts->trafficResetSubmitted());
    // The new state is set here without another fetch. can_request has to be false, since a true
    // flag would win in state() and offer the request again.
    _status = Json{{"status", "pending"}, {"can_request", false}, {"reason", "pending"}};
    Q_EMIT changed();
}
