/*
 * Loads the user's information and then the subscription, and turns the subscription into the
 * current profile. run() opens a numbered round, puts a time limit on it and drives the home
 * screen's cells; the round stores the user information and hands over to the profile step, which
 * downloads, saves and applies. If the controller is not attached yet, the apply goes on in a
 * detached polling loop. Coroutines compare their round number with _generation and look at a
 * lifetime token after suspensions, because a newer round or the end of the object can come in
 * between.
 */
#include "application/boot/bootstrap_fetch.h"

#include "application/boot/boot_self_heal.h"
#include "controller/boot_account.h"
#include "common/analytics/subscription_funnel.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "controller/app_controller.h"
#include "controller/safe_start_controller_ext.h"
#include "controller/setup_controller_ext.h"
#include "l10n/app_localizations.h"
#include "models/profile/profile_files.h"
#include "models/profile/subscription_info.h"
#include "providers/state_container.h"
#include "state/global_state.h"

using namespace Qt::StringLiterals;

namespace {

void fetchLog(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

// An answer without an object under "data" leaves the stored information as it was. std::in_place
// builds the contained Json straight from the value, so no conversion between Json and the
// optional comes into play.
void storeUserInfo(StateContainer &c, const Json &info) {
    const auto it = info.find("data");
    if (it != info.end() && it->is_object()) c.app.userInfoProvider.set(std::optional<Json>(std::in_place, *it));
}

// A void task as one that answers true, so a time limit can answer false.
QCoro::Task<bool> completesInTime(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}

}  // namespace

BootstrapFetch::BootstrapFetch(AppController &controller, GlobalState &global, BootAccess &access,
                               BootSelfHeal &selfHeal, Limits limits, const bool &viewUp,
                               std::function<void()> afterSubscribed)
    : _controller(controller), _global(global), _access(access), _selfHeal(selfHeal), _limits(limits), _viewUp(viewUp),
      _afterSubscribed(std::move(afterSubscribed)) {}

QCoro::Task<> BootstrapFetch::run() {
    // Taken before the first suspension: once the object is gone, _lifetime can no longer be read,
    // but this local token can.
    const Lifetime::Token alive = _lifetime.token();
    StateContainer &c = _controller.ref();
    // A missing list and an empty one count the same. It is asked again at the end of the round,
    // since groups may have arrived meanwhile.
    const auto groupsEmpty = [&c] {
        const auto groups = c.app.groupsProvider.value();
        return !groups || groups->isEmpty();
    };
    const bool wasEmpty = groupsEmpty();
    // Remembers this round's number; a later run() raises _generation and so makes this copy
    // differ from it.
    const int generation = ++_generation;
    // With groups already on screen the round works silently and leaves both cells alone.
    if (wasEmpty) {
        c.app.bootstrapFetchingProvider.set(true);
        c.app.bootstrapFailedProvider.set(false);
    }
    bool failed = false;
    try {
        // The limit's fallback answers false while a completed fetch answers true, so the two
        // endings can be told apart without an exception.
        QCoro::Task<bool> bounded = FutureExt::withTimeout<bool>(completesInTime(fetchUserInfoAndSubscribe(generation)),
                                                                 _limits.fetch, [] { return false; });
        const bool done = co_await std::move(bounded);
        if (!done) {
            failed = true;
            fetchLog(u"[bootstrap] fetch timed out after 75s; card is turned off, retry entry shown"_s,
                     LogLevel::warning);
        }
    } catch (...) {
        failed = true;
        logCaught(u"[bootstrap] fetch failed"_s);
    }
    // Members may be touched only after this check, which is why it comes before _viewUp and
    // _generation are read.
    if (alive.ended()) co_return;
    // Only the newest round closes the cells. If round 2 begins while round 1 is waiting, round 1
    // finds 1 != 2 here and leaves them untouched.
    if (wasEmpty && _viewUp && generation == _generation) {
        c.app.bootstrapFetchingProvider.set(false);
        // A failure is shown only while there is still nothing to show; groups that appeared
        // during the round suppress it.
        c.app.bootstrapFailedProvider.set(failed && groupsEmpty());
    }
}

// Makes one attempt and, when it throws, a second one after a successful repair. The successful
// path leaves from inside the first try block, so whatever follows that block is the failure path.
QCoro::Task<> BootstrapFetch::fetchUserInfoAndSubscribe(int generation) {
    const Lifetime::Token alive = _lifetime.token();
    StateContainer &c = _controller.ref();
    BootAccess &a = _access;
    try {
        const Json info = co_await a.getUserInfo();
        if (alive.ended()) co_return;
        // An older round's answer can come in after a newer round has begun; storing it could
        // overwrite newer information.
        if (generation != _generation) {
            fetchLog(u"[bootstrap] stale round, dropping user info"_s);
            co_return;
        }
        storeUserInfo(c, info);
        co_await addSubscribeProfile();
        if (alive.ended()) co_return;
        if (generation != _generation) {
            fetchLog(u"[bootstrap] stale round, not consuming auto-connect"_s);
            co_return;
        }
        _afterSubscribed();
        co_return;
    } catch (...) {
        logCaught(AppLocalizations().userInfoFailed(), LogLevel::info);
    }
    if (alive.ended()) co_return;
    // The repair stands outside the handler because C++ does not allow co_await inside a catch
    // block.
    const bool healed = co_await _selfHeal.run();
    if (!healed) co_return;
    try {
        const Json again = co_await a.getUserInfo();
        storeUserInfo(c, again);
        // The first flag keeps the profile step from asking for another repair, the second marks
        // the attempt as a boot retry in the funnel.
        co_await addSubscribeProfile(true, true);
    } catch (...) {
        logCaught(u"boot self-heal: retry after rescue still failed"_s);
    }
}

// Fetches the address, downloads the body, saves it as a profile and makes that profile current.
// Failures are turned into exceptions, so that they meet in the handlers below; these only log or
// set flags, and the repair follows after them.
QCoro::Task<> BootstrapFetch::addSubscribeProfile(bool isRetry, bool bootRetry) {
    const Lifetime::Token alive = _lifetime.token();
    StateContainer &c = _controller.ref();
    AppController &ctl = _controller;
    BootAccess &a = _access;
    const std::shared_ptr<SubscriptionFunnelSession> funnel =
        SubscriptionFunnel::begin(bootRetry ? SubFunnelTrigger::bootRetry : SubFunnelTrigger::boot);
    bool unavailable = false;
    QString unavailableText;
    try {
        const std::optional<QString> url = co_await a.fetchSubscribeUrl();
        // The log gets the length of the address and not its text, for example "ok(len=64)".
        fetchLog(u"subscription url acquired: "_s +
                 (url ? u"ok(len="_s + QString::number(url->size()) + u')' : u"null"_s));
        // No address is treated like a failed gateway call and lands in the first handler below.
        if (!url) {
            funnel->fetchFail(std::nullopt, -1);
            throw GatewayCallError("gateway session is not ready for subscription");
        }
        QCoro::Task<Result<HttpResponse>> downloading = a.download(*url, funnel.get());
        const Result<HttpResponse> fetched = co_await std::move(downloading);
        if (!fetched) throw std::runtime_error(fetched.message.toStdString());
        const QByteArray body = fetched.data->body;
        funnel->parsed(QString::fromUtf8(body));
        // A stored profile with the same address is taken over with its remaining fields, and only
        // the label and the subscription information are renewed. Without the match, each fetch
        // would start from a new profile.
        std::optional<Profile> existing;
        for (const Profile &p : c.profiles.value())
            if (p.url == *url) {
                existing = p;
                break;
            }
        Profile profile = existing.value_or(Profile::normal(QString(), *url));
        profile.label = AppLocalizations().appBrand();
        profile.subscriptionInfo = SubscriptionInfoExt::formHString(fetched.data->header(u"subscription-userinfo"_s));
        // The closure owns copies of the profile and the body, so the save does not depend on
        // references into this frame.
        std::function<QCoro::Task<Result<Profile>>()> save = [profile, body]() {
            return ProfileExtension::saveFileDirect(profile, body);
        };
        QCoro::Task<Result<Profile>> saving = funnel->guardSave<Result<Profile>>(std::move(save));
        const Result<Profile> saved = co_await std::move(saving);
        if (!saved) throw std::runtime_error(saved.message.toStdString());
        // The file is written by now; what is skipped for an ended object is the shared state and
        // the apply.
        if (alive.ended()) co_return;
        // The profile is put in the list before its id becomes current, so that whoever reacts to
        // the id can find it.
        c.profiles.put(*saved.data);
        c.config.currentProfileIdProvider.set(saved.data->id);
        if (ctl.isAttach()) {
            // The apply comes before the pending auto-connect is consumed, so that a connection
            // started by it has the new subscription to work with.
            co_await SetupControllerExt::applyProfileSerial(ctl);
            QCoro::Task<> consuming = SafeStartControllerExt::consumePendingAutoConnect(ctl, u"subscription applied"_s);
            co_await std::move(consuming);
        } else {
            fetchLog(u"subscription saved while core attach is pending; defer apply"_s, LogLevel::warning);
            // Detached, so the wait for the attach neither holds up this round nor counts against
            // its time limit.
            runDetached(applyWhenAttached());
        }
        fetchLog(u"subscription config added/updated"_s);
        co_return;
    } catch (const GatewayCallError &e) {
        if (e.subscriptionUnavailable) {
            unavailable = true;
            unavailableText = QString::fromUtf8(e.what());
        } else {
            fetchLog(AppLocalizations().subscribeFetchFailed() + u": "_s + QString::fromUtf8(e.what()));
        }
    } catch (...) {
        logCaught(AppLocalizations().subscribeFetchFailed(), LogLevel::info);
    }
    // An unavailable subscription ends here with a notice; neither the repair nor a second attempt
    // follows.
    if (unavailable) {
        fetchLog(u"subscription unavailable (4004): "_s + unavailableText);
        _global.showNotifier(AppLocalizations().subscriptionUnavailable());
        co_return;
    }
    funnel->parseFailed();
    // This bounds the recursion: a failed first call may repair and call itself with isRetry set,
    // and if that call fails too, it returns here.
    if (isRetry || alive.ended()) co_return;
    const bool healed = co_await _selfHeal.run();
    if (healed) co_await addSubscribeProfile(true, true);
}

// Looks for the attach at fixed steps; with the default limits that is 60 looks one second apart,
// about a minute. The token is checked at each look before the controller is touched.
QCoro::Task<> BootstrapFetch::applyWhenAttached() {
    const Lifetime::Token alive = _lifetime.token();
    for (int i = 0; i < _limits.deferredApplyTries; ++i) {
        if (alive.ended()) co_return;
        AppController &ctl = _controller;
        if (ctl.isAttach()) {
            // The first look that finds the controller attached is the last one: a failed apply is
            // logged and not tried again.
            try {
                co_await SetupControllerExt::applyProfileSerial(ctl);
                fetchLog(u"deferred subscription apply completed"_s);
                QCoro::Task<> consuming =
                    SafeStartControllerExt::consumePendingAutoConnect(ctl, u"deferred subscription applied"_s);
                co_await std::move(consuming);
            } catch (...) {
                logCaught(u"deferred subscription apply failed"_s);
            }
            co_return;
        }
        co_await sleepFor(_limits.deferredApplyStep);
    }
    fetchLog(u"deferred subscription apply timed out waiting for core attach"_s, LogLevel::warning);
}
