#include "common/desktop_hooks/link.h"

#include "common/common_print.h"
#include "common/redact.h"
#include "l10n/app_localizations.h"
#include "platform/desktop/app_links.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
void log(const QString &line) { CommonPrint::instance().log(line); }
}  // namespace

LinkManager::LinkManager(AppLinks &links) : _links(links) {}

LinkManager::~LinkManager() = default;

void LinkManager::initAppLinksListen(std::function<void(const QString &)> handler) {
    log(u"initAppLinksListen"_s);
    destroy();
    _subscription = _links.subscribe([handler = std::move(handler)](const QString &uri) {
        const QUrl link(uri);
        log(u"onAppLink: "_s + Redact::url(link));
        const auto url = installConfigUrl(link);
        // Whatever address it names is asked about: the profile add refuses
        // one it cannot fetch and says why.
        if (url && handler) handler(*url);
    });
}

void LinkManager::destroy() { _subscription.reset(); }

std::optional<QString> LinkManager::installConfigUrl(const QUrl &link) {
    if (link.host() != u"install-config"_s) return std::nullopt;
    const QUrlQuery query(link);
    if (!query.hasQueryItem(u"url"_s)) return std::nullopt;
    return query.queryItemValue(u"url"_s, QUrl::FullyDecoded);
}

bool LinkManager::isSubscriptionUrl(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return false;
    // Case-sensitive, as typed: "HTTPS://" is no subscription address here.
    return url.startsWith(u"http://"_s) || url.startsWith(u"https://"_s);
}

QString LinkManager::confirmationTitle() {
    const AppLocalizations texts;
    return texts.add() + texts.profile();
}

QString LinkManager::confirmationText(const QString &url, const QString &accent) {
    const AppLocalizations texts;
    // Isolated left to right: inside a Persian sentence the address's own
    // slashes and question mark would otherwise be reordered with the words.
    const QString address =
        u"<u><font color=\""_s + accent.toHtmlEscaped() + u"\">\u2066"_s + url.toHtmlEscaped() + u"\u2069</font></u>"_s;
    const QString createProfile = texts.create() + texts.profile();
    return texts.doYouWantToPass().toHtmlEscaped() + u' ' + address + u' ' + createProfile.toHtmlEscaped();
}

QString LinkManager::spokenConfirmation(const QString &url) {
    const AppLocalizations texts;
    return texts.doYouWantToPass() + u' ' + url + u' ' + texts.create() + texts.profile();
}
