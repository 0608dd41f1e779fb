/*
 * Fetches the subscription again on request, stores it as a profile and applies it. refresh() lets
 * concurrent callers share one run through _current; run() wraps the work, turns exceptions into a
 * failed result and wakes the waiters; steps() does the actual sequence through the ports. start()
 * is the detached form, which reports through finished() instead of a return value. The stages in
 * steps() build on each other: address, download, profile, file, apply, then the follow-ups.
 */
#include "views/dashboard/selector/subscription_refresher.h"

#include "controller/boot_account.h"
#include "common/caught.h"
#include "common/common_print.h"
#include "common/completer.h"
#include "common/detached_task.h"
#include "common/redact.h"
#include "common/request/request.h"
#include "common/string_ext.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "controller/profile_controller_ext.h"
#include "controller/safe_start_controller_ext.h"
#include "models/profile/profile_files.h"
#include "models/profile/subscription_info.h"
#include "providers/state_container.h"
#include "views/dashboard/selector/node_selection.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Carries a port's message out of steps(); run() catches it and turns it back into the result's
// error text.
struct RefreshError : std::runtime_error {
    explicit RefreshError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

}  // namespace

SubscriptionRefresher::SubscriptionRefresher(StateContainer &container, Ports ports, QObject *parent)
    : QObject(parent), _container(container), _ports(std::move(ports)) {
    // A default is filled in because run() calls warn without checking it.
    if (!_ports.warn) {
        _ports.warn = [](const QString &message) { CommonPrint::instance().log(message, LogLevel::warning); };
    }
}

SubscriptionRefresher::~SubscriptionRefresher() = default;

// The ports hold references to the controller, the request object and the account access, so all
// three must outlive the refresher.
std::unique_ptr<SubscriptionRefresher> SubscriptionRefresher::forController(AppController &c, Request &request,
                                                                            BootAccess &access, QObject *parent) {
    Ports ports;
    ports.fetchSubscribeUrl = [&access] { return access.fetchSubscribeUrl(); };
    ports.isAttached = [&c] { return c.isAttach(); };
    ports.download = [&request](QString url) { return request.getFileResponseForUrlDirect(std::move(url), true); };
    ports.saveFile = [](Profile profile, QByteArray bytes) {
        return ProfileExtension::saveFileDirect(std::move(profile), std::move(bytes));
    };
    ports.putAndApply = [&c](Profile profile) {
        return ProfilesControllerExt::putAndApplyProfile(c, std::move(profile));
    };
    ports.consumePendingAutoConnect = [&c](QString reason) {
        return SafeStartControllerExt::consumePendingAutoConnect(c, std::move(reason));
    };
    return std::make_unique<SubscriptionRefresher>(c.ref(), std::move(ports), parent);
}

QCoro::Task<SubscriptionRefreshResult> SubscriptionRefresher::refresh() {
    if (_current) {
        // An own shared pointer is needed: run() resets _current before it completes, and the
        // completer must last until this waiter resumes. Two calls during one download thus cause
        // a single download and get the same result.
        const std::shared_ptr<Completer<SubscriptionRefreshResult>> running = _current;
        co_return co_await *running;
    }
    auto task = run();
    co_return co_await std::move(task);
}

void SubscriptionRefresher::start() {
    const Lifetime::Token life = _lifetime.token();
    // Object and token are passed as parameters so that they live in the coroutine's frame;
    // captures would vanish with the temporary closure.
    auto task = [](SubscriptionRefresher *self, Lifetime::Token life) -> QCoro::Task<> {
        auto refreshing = self->refresh();
        const SubscriptionRefreshResult result = co_await std::move(refreshing);
        // The owner may destroy the refresher while the download runs, and the signal must not be
        // emitted from a dead object.
        if (life.ended()) co_return;
        static_assert(int(SubscriptionRefreshResult::failed) == Failed &&
                      int(SubscriptionRefreshResult::refreshed) == Refreshed);
        Q_EMIT self->finished(int(result.kind), result.error);
    }(this, life);
    runDetached(std::move(task));
}

QCoro::Task<SubscriptionRefreshResult> SubscriptionRefresher::run() {
    const Lifetime::Token life = _lifetime.token();
    auto completer = std::make_shared<Completer<SubscriptionRefreshResult>>();
    // Set before the first suspension, so a second refresh() made while this one waits finds it
    // and joins.
    _current = completer;
    Q_EMIT runningChanged();
    SubscriptionRefreshResult result;
    // An exception must not leave this coroutine, or the completer would stay unfinished and the
    // joined callers would wait on.
    try {
        auto stepping = steps();
        result = co_await std::move(stepping);
    } catch (...) {
        result.kind = SubscriptionRefreshResult::failed;
        result.error = exceptionMessage(std::current_exception());
    }
    if (result.kind == SubscriptionRefreshResult::failed) {
        // The address carries the subscription token.
        _ports.warn(u"manual refresh subscription failed: "_s + Redact::urlsIn(result.error));
    }
    // _current is cleared before the signal, so a listener that calls refresh() at once starts a
    // new run. The local completer still belongs to this run and releases its own waiters
    // afterwards.
    if (!life.ended()) {
        _current.reset();
        Q_EMIT runningChanged();
    }
    completer->complete(result);
    co_return result;
}

QCoro::Task<SubscriptionRefreshResult> SubscriptionRefresher::steps() {
    std::optional<QString> url;
    if (_ports.fetchSubscribeUrl) {
        auto asking = _ports.fetchSubscribeUrl();
        url = co_await std::move(asking);
    }
    // A default result has the kind skipped, so a missing address or an unattached application
    // ends quietly. Attachment is checked after the address has arrived, as it may have changed
    // meanwhile.
    if (!url || url->isEmpty() || !_ports.isAttached || !_ports.isAttached()) co_return SubscriptionRefreshResult{};

    auto downloading = _ports.download(*url);
    const Result<HttpResponse> fetched = co_await std::move(downloading);
    if (!fetched.isSuccess() || !fetched.data) throw RefreshError(fetched.message);
    const HttpResponse &response = *fetched.data;

    // A copy, not a pointer into the list, because the profile is used across later suspensions.
    // The first match wins.
    std::optional<Profile> existing;
    for (const Profile &p : _container.profiles.value()) {
        if (sameSubscriptionUrl(p.url, *url)) {
            existing = p;
            break;
        }
    }
    Profile profile;
    // A known profile keeps its identity and label but takes the fetched address, which may differ
    // in its "flag" parameter. A new one is offered the file name from the response header as
    // label, then its id.
    if (existing) {
        profile = *existing;
        profile.url = *url;
    } else {
        profile = Profile::normal(QString(), *url);
        profile.label = StringNullExt::takeFirstValid(
            profile.label,
            {Utils::getFileNameForDisposition(response.header(u"content-disposition"_s)), QString::number(profile.id)});
    }
    // Replaced on every refresh, for known profiles too, from the header of this response.
    profile.subscriptionInfo = SubscriptionInfoExt::formHString(response.header(u"subscription-userinfo"_s));

    auto saving = _ports.saveFile(profile, response.body);
    const Result<Profile> saved = co_await std::move(saving);
    if (!saved.isSuccess() || !saved.data) throw RefreshError(saved.message);
    // Applies the profile that saveFile returned, not the local one, so whatever the save filled
    // in is carried along.
    auto applying = _ports.putAndApply(*saved.data);
    co_await std::move(applying);

    // Reached after the profile has been applied; an exception in an earlier step leaves the flag
    // as it was, and with it the card's fetch-failed state.
    _container.app.bootstrapFailedProvider.set(false);
    // A connection that was waiting is taken up last, when the new profile is in place. An
    // exception here still turns the whole refresh into a failed one.
    if (_ports.consumePendingAutoConnect) {
        auto consuming = _ports.consumePendingAutoConnect(u"manual refresh"_s);
        co_await std::move(consuming);
    }
    co_return SubscriptionRefreshResult{SubscriptionRefreshResult::refreshed, QString()};
}

#include "moc_subscription_refresher.cpp"
