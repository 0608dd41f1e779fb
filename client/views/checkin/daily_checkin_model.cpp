/*
 * Keeps a check-in card in step with the backend and turns its button into a claim or, once the
 * day is claimed, a connection. load() and claim() are coroutines that fill _status and the flags,
 * then emit changed(), and the view re-reads the text and button getters, which compute their
 * answer from that state. _claiming bars both a second claim and a load, _loading only a second
 * load. After a wait, both coroutines ask a lifetime token before touching a member, because the
 * model may be destroyed while they are suspended.
 */
#include "views/checkin/daily_checkin_model.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/debouncer.h"
#include "common/detached_task.h"
#include "l10n/app_localizations.h"
#include "providers/state_container.h"
#include "views/checkin/checkin_backend.h"
#include "views/checkin/checkin_texts.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {
// These three claim codes are settled answers: they are reported as skipped and set no error text.
// Any other nonzero code counts as a failure.
constexpr int kDisabled = 4201;
constexpr int kAlreadyDone = 4202;
constexpr int kPeriodCap = 4203;
}  // namespace

DailyCheckinModel::DailyCheckinModel(CheckinBackend &backend, StateContainer &container, Debouncer &debouncer,
                                     Road road, QObject *parent)
    : QObject(parent), _backend(backend), _container(container), _debouncer(debouncer), _road(std::move(road)),
      _isStart(container.layout.isStartProvider.watch()), _texts(std::make_unique<AppLocalizations>()) {
    // Texts are not stored but looked up on reading, so a language change only needs the signal
    // that makes the view read them again.
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &DailyCheckinModel::changed);
    _isStart->cell.listen(this, [this](bool, bool) { Q_EMIT changed(); });
    container.app.coreStatusProvider.listen(this, [this](CoreStatus, CoreStatus) { Q_EMIT changed(); });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) resumed();
        });
    _reload = Clock::instance().createTimer([this] { tick(); });
    _reload->start(kReloadInterval, true);
    runDetached(load());
}

DailyCheckinModel::~DailyCheckinModel() { _lifetime.end(); }

DailyCheckinModel::Link DailyCheckinModel::link() const {
    // The start flag outranks the core: a core still reported as connected counts as stopped once
    // the flag is off.
    if (!_isStart->value()) return Link::stopped;
    switch (_container.app.coreStatusProvider.value()) {
    case CoreStatus::connected:
        return Link::connected;
    case CoreStatus::connecting:
        return Link::connecting;
    default:
        return Link::stopped;
    }
}

QString DailyCheckinModel::headline() const {
    if (!_status) return {};
    const CheckinTexts t = checkinTexts();
    if (limitReached()) return t.limitHeadline;
    if (claimedToday()) {
        const QString r2 = _status->rewardBytes < 1 ? QString() : u" "_s + checkin::formatReward(_status->rewardBytes);
        return checkinClaimedTodayText(r2, _status->streak);
    }
    return checkinDailyRewardText(checkin::formatReward(_status->nextRewardBytes));
}

QString DailyCheckinModel::subtitle() const {
    const CheckinTexts t = checkinTexts();
    // A failed claim hides the other subtitles until the next claim clears the flag; a reload does
    // not clear it.
    if (_claimFailed) return t.claimFailed;
    if (limitReached()) return t.limitSubtitle;
    if (claimedToday() && link() != Link::connected) return t.connectToUse;
    return t.streakSubtitle;
}

QString DailyCheckinModel::buttonText() const {
    const CheckinTexts t = checkinTexts();
    if (_claiming) return {};
    if (limitReached()) return t.limit;
    if (claimedToday()) {
        switch (link()) {
        case Link::connected:
            return t.claimed;
        case Link::connecting:
            return t.connecting;
        case Link::stopped:
            return t.connect;
        }
    }
    return t.claim;
}

bool DailyCheckinModel::buttonEnabled() const {
    if (_claiming || limitReached()) return false;
    // Once claimed, the button connects, so it works only while stopped. Before that it claims,
    // which an established connection does not prevent; only one being set up blocks it.
    if (claimedToday()) return link() == Link::stopped;
    return link() != Link::connecting;
}

void DailyCheckinModel::press() {
    if (!buttonEnabled()) return;
    if (claimedToday()) connectForReward();
    else runDetached(claim());
}

void DailyCheckinModel::resumed() { runDetached(load()); }

void DailyCheckinModel::tick() {
    if (!_road.inForeground || _road.inForeground()) runDetached(load());
}

void DailyCheckinModel::hide() {
    if (!_visible) return;
    _visible = false;
    Q_EMIT changed();
}

QCoro::Task<> DailyCheckinModel::load() {
    if (_loading || _claiming) co_return;
    if (!_backend.hasAccount()) {
        hide();
        co_return;
    }
    const Lifetime::Token life = _lifetime.token();
    _loading = true;
    try {
        auto configCall = _backend.remoteConfig();
        const std::optional<Json> config = co_await std::move(configCall);
        if (life.ended()) co_return;
        // No configuration says nothing about the feature, so the card stays as it was, unlike a
        // flag that is not true, which hides it.
        if (!config) {
            _loading = false;
            co_return;
        }
        const auto enabled = config->find("checkin_enabled");
        // Exactly the boolean true: a 1 or a "true" switches nothing on.
        if (enabled == config->end() || !enabled->is_boolean() || !enabled->get<bool>()) {
            hide();
            _loading = false;
            co_return;
        }
        auto statusCall = _backend.status();
        const std::optional<Json> answer = co_await std::move(statusCall);
        if (life.ended()) co_return;
        // An unreadable or missing answer keeps the last status on the card; a readable but
        // disabled one hides the card and leaves the old status stored.
        const std::optional<DailyCheckinStatus> status = answer ? DailyCheckinStatus::tryParse(*answer) : std::nullopt;
        if (status) {
            if (!status->enabled) {
                _visible = false;
            } else {
                _status = status;
                _visible = true;
            }
            Q_EMIT changed();
        }
    } catch (...) {
        logCaught(u"[checkin] load"_s);
    }
    // An exception may arrive after the model is gone, so the flag is written only while the model
    // lives.
    if (!life.ended()) _loading = false;
}

QCoro::Task<> DailyCheckinModel::reportClaimStep(QString flowId, QString step, ReportOutcome outcome, Json extra,
                                                 std::optional<QString> errCode) {
    ReportStep r;
    r.flow = u"retention"_s;
    r.flowId = std::move(flowId);
    r.step = std::move(step);
    r.outcome = outcome;
    Json detail{{"policy", "gateway"}};
    if (extra.is_object()) detail.update(extra);
    r.detail = std::move(detail);
    r.errCode = std::move(errCode);
    auto record = _backend.report(std::move(r));
    co_await std::move(record);
}

QCoro::Task<> DailyCheckinModel::claim() {
    if (_claiming) co_return;
    const Lifetime::Token life = _lifetime.token();
    const QString flowId = _backend.newFlowId();
    // Set before the first wait, so a second press or a timer load in the meantime returns at
    // once.
    _claiming = true;
    _claimFailed = false;
    Q_EMIT changed();
    try {
        // The click is queued before the claim goes out, so its step precedes the result; both
        // carry the same flow id.
        auto click = reportClaimStep(flowId, u"checkin_click"_s, ReportOutcome::ok, Json::object(), std::nullopt);
        co_await std::move(click);
        if (life.ended()) co_return;
        auto claimCall = _backend.claim();
        const std::optional<GwResult> answer = co_await std::move(claimCall);
        if (life.ended()) co_return;
        const std::optional<DailyCheckinStatus> parsed =
            answer && answer->data ? DailyCheckinStatus::tryParse(*answer->data) : std::nullopt;

        QString step;
        ReportOutcome outcome = ReportOutcome::skip;
        Json extra = Json::object();
        std::optional<QString> errCode;
        // Cleared before notice() and changed() are emitted, so slots they call directly see a
        // finished claim.
        _claiming = false;
        if (!answer) {
            step = u"checkin_failed"_s;
            outcome = ReportOutcome::fail;
            errCode = u"transport"_s;
            _claimFailed = true;
        } else if (answer->code == 0) {
            step = u"checkin_success"_s;
            outcome = ReportOutcome::ok;
            extra = Json{{"reward_bytes", parsed ? parsed->rewardBytes : 0}, {"streak", parsed ? parsed->streak : 0}};
            if (parsed) _status = parsed;
            Q_EMIT notice(checkinRewardAddedText(checkin::formatReward(parsed ? parsed->rewardBytes : 0)));
        } else if (answer->code == kDisabled) {
            step = u"checkin_disabled"_s;
            _visible = false;
        } else if (answer->code == kAlreadyDone || answer->code == kPeriodCap) {
            step = answer->code == kAlreadyDone ? u"checkin_already_done"_s : u"checkin_period_cap"_s;
            // A status sent with the refusal replaces the stored one, so the card can turn to
            // claimed or limit reached without a reload.
            if (parsed) _status = parsed;
        } else {
            step = u"checkin_failed"_s;
            outcome = ReportOutcome::fail;
            errCode = u"code_"_s + QString::number(answer->code);
            _claimFailed = true;
        }
        // The card shows the result before the report is queued, so a slow report does not hold up
        // the button.
        Q_EMIT changed();
        auto result = reportClaimStep(flowId, step, outcome, std::move(extra), std::move(errCode));
        co_await std::move(result);
        if (life.ended()) co_return;
        if (shown()) _backend.flushReports();
    } catch (...) {
        logCaught(u"[checkin] claim"_s);
        if (life.ended()) co_return;
        _claiming = false;
        _claimFailed = true;
        Q_EMIT changed();
    }
}

void DailyCheckinModel::connectForReward() {
    // Checked first, so that a press with no profile yet, or during guest provisioning, records no
    // click and changes no setting.
    if (_container.app.guestProvisioningProvider.value() || _container.profiles.cell().value().isEmpty()) {
        Q_EMIT notice(checkinTexts().serversNotReady);
        return;
    }
    ReportStep click;
    click.flow = u"retention"_s;
    click.flowId = _backend.newFlowId();
    click.step = u"checkin_connect_click"_s;
    click.outcome = ReportOutcome::ok;
    click.detail = Json{{"policy", "gateway"}};
    click.seq = 0;
    runDetached(_backend.report(std::move(click)));

    const bool tun = _container.config.patchClashConfigProvider.value().tun.enable;
    if (_road.captureConnectClick) _road.captureConnectClick();
    // With tun on, or the system proxy already on, the settings stay untouched; only when both are
    // off is the proxy switched on, before the start is scheduled.
    if (!tun && !_container.config.networkSettingProvider.value().systemProxy) {
        _container.config.networkSettingProvider.update([](NetworkProps props) {
            props.systemProxy = true;
            return props;
        });
    }
    // The same key as the power button: a press of either within the wait
    // replaces the other.
    _debouncer.call(
        FunctionTag::updateStatus,
        [start = _road.safeStart] {
            if (start) runDetached(start());
        },
        kStartDebounce);
    _backend.flushReports();
}
