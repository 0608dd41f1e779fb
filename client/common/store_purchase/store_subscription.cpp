/*
 * Fetches the paid account's subscription through the given roles and turns the outcome into a
 * notice for the user. The steps run in order, download, save, then apply, and a failed result
 * from either of the first two ends the run before anything is applied. Failed results and
 * exceptions meet in one place, where they are logged and become the same advice.
 */
#include "common/store_purchase/store_subscription.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/redact.h"
#include "common/string_ext.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "models/profile/subscription_info.h"

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<Result<Profile>> addSubscription(StoreSubscriptionRoles &roles, QString url) {
    auto downloading = roles.download(url);
    const Result<HttpResponse> fetched = co_await std::move(downloading);
    if (!fetched.isSuccess() || !fetched.data) co_return Result<Profile>::error(fetched.message);
    const HttpResponse &response = *fetched.data;
    Profile profile = Profile::normal(QString(), url);
    // The first non-blank name wins: the profile's own label, then the file name from the response
    // header, then the id as a last resort.
    profile.label = StringNullExt::takeFirstValid(
        profile.label,
        {Utils::getFileNameForDisposition(response.header(u"content-disposition"_s)), QString::number(profile.id)});
    profile.subscriptionInfo = SubscriptionInfoExt::formHString(response.header(u"subscription-userinfo"_s));
    auto saving = roles.saveFile(profile, response.body);
    const Result<Profile> saved = co_await std::move(saving);
    if (!saved.isSuccess() || !saved.data) co_return Result<Profile>::error(saved.message);
    // What saveFile returned is applied, not the local profile, so changes made while saving are
    // kept.
    auto applying = roles.putAndApply(*saved.data);
    co_await std::move(applying);
    co_return saved;
}

void logFailure(const QString &text) {
    // The address carries the subscription token.
    CommonPrint::instance().log(u"auto-fetch subscription failed: "_s + Redact::urlsIn(text), LogLevel::warning);
}

}  // namespace

QCoro::Task<QString> autoFetchSubscription(StoreSubscriptionRoles &roles) {
    const AppLocalizations l;
    const std::optional<QString> url = roles.subscribeUrl();
    // With no address or no attached controller nothing is tried or logged.
    if (!url || url->isEmpty() || !roles.isAttached()) co_return l.paySuccessRefreshSub();
    try {
        auto adding = addSubscription(roles, *url);
        const Result<Profile> added = co_await std::move(adding);
        if (!added.isSuccess()) {
            logFailure(added.message);
            co_return l.paySuccessSubFailManual();
        }
    } catch (...) {
        logFailure(exceptionMessage(std::current_exception()));
        co_return l.paySuccessSubFailManual();
    }
    co_return l.subAutoAdded();
}
