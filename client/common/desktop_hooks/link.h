#pragma once

// The one link form the client understands: any of its schemes, the host
// "install-config" and the query parameter "url", the address of a
// subscription to add. LinkManager listens to the activation links and hands
// each such address to its handler; anything else is logged and dropped. The
// address is handed on as it stands: the user is asked first, and the profile
// add fetches only http and https addresses and says why it refuses others.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppLinks;

class LinkManager {
public:
    explicit LinkManager(AppLinks &links);
    ~LinkManager();
    LinkManager(const LinkManager &) = delete;
    LinkManager &operator=(const LinkManager &) = delete;

    // Listens (once: a second call replaces the first subscription).
    void initAppLinksListen(std::function<void(const QString &url)> handler);
    // Stops listening.
    void destroy();

    // The "url" value of an install-config link (percent-decoded); none for
    // any other link.
    [[nodiscard]] static std::optional<QString> installConfigUrl(const QUrl &link);
    // An http or https address with a host.
    [[nodiscard]] static bool isSubscriptionUrl(const QString &url);

    // The confirmation's title and its sentence as
    // rich text: the address set off, underlined in `accent`, and escaped so
    // that it reads as the characters it holds.
    [[nodiscard]] static QString confirmationTitle();
    [[nodiscard]] static QString confirmationText(const QString &url, const QString &accent);
    // The same sentence as plain text, the address whole.
    [[nodiscard]] static QString spokenConfirmation(const QString &url);

private:
    AppLinks &_links;
    std::shared_ptr<void> _subscription;
};
