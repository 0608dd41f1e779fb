#include "views/diagnostics/diagnostics_texts.h"

#include "l10n/app_localizations.h"
#include "views/shared/number_text.h"

using namespace Qt::StringLiterals;

QString diagNoteText(DiagNote note) {
    const AppLocalizations texts;
    switch (note) {
    case DiagNote::none:
        break;
    case DiagNote::online:
        return texts.diagOnline();
    case DiagNote::noInternet:
        return texts.diagNoInternet();
    case DiagNote::connected:
        return texts.diagConnected();
    case DiagNote::serverUnreachable:
        return texts.diagServerUnreachable();
    case DiagNote::notOptimized:
        return texts.diagNotOptimized();
    case DiagNote::optimizationStale:
        return texts.diagOptimizationStale();
    case DiagNote::optimized:
        return texts.diagOptimized();
    case DiagNote::version:
        return texts.diagVersion();
    case DiagNote::bootstrapSet:
        return texts.diagUsingBootstrapSet();
    case DiagNote::loggedIn:
        return texts.diagSignedIn();
    case DiagNote::notLoggedIn:
        return texts.diagNotSignedIn();
    case DiagNote::loginRequired:
        return texts.diagLoginRequired();
    case DiagNote::subscriptionOk:
        return texts.diagSubscriptionOk();
    case DiagNote::subscriptionFailed:
        return texts.diagSubscriptionFailed();
    case DiagNote::coreConnecting:
        return texts.diagCoreConnecting();
    case DiagNote::coreRunning:
        return texts.diagCoreRunning();
    case DiagNote::coreStopped:
        return texts.diagCoreStopped();
    case DiagNote::clockNoData:
        return texts.diagClockNoData();
    case DiagNote::clockSkew:
        return texts.diagClockSkew();
    case DiagNote::clockOk:
        return texts.diagClockOk();
    }
    return {};
}

QString diagAmountText(DiagUnit unit, double amount) {
    const AppLocalizations texts;
    switch (unit) {
    case DiagUnit::none:
        break;
    case DiagUnit::seconds:
        return u" "_s + texts.diagClockSeconds(figureText(amount, 1));
    case DiagUnit::minutes:
        return u" "_s + texts.diagClockMinutes(figureText(amount, 1));
    case DiagUnit::addresses:
        return u" "_s + numberText(qint64(amount)) + texts.diagIpsCount();
    }
    return {};
}

QString diagRowTitle(const QString &key) {
    const AppLocalizations texts;
    if (key == u"net"_s) return texts.diagRowNet();
    if (key == u"gw"_s) return texts.diagRowGateway();
    if (key == u"cf"_s) return texts.diagRowCf();
    if (key == u"table"_s) return texts.diagRowTable();
    if (key == u"login"_s) return texts.diagRowLogin();
    if (key == u"sub"_s) return texts.diagRowSubscription();
    if (key == u"core"_s) return texts.diagRowCore();
    if (key == u"clock"_s) return texts.diagRowClock();
    return {};
}

QString diagOptimizeText() { return AppLocalizations().diagOptimize(); }
QString diagRecheckText() { return AppLocalizations().diagRecheck(); }
