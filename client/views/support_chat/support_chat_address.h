#pragma once

// The support chat's address and what its embedded view may load. The chat
// is a stranger's page inside the program: its frame moves between https pages
// only, and only an https address with a host and no user-info goes to the
// system browser.

#include <QString>
#include <QUrl>

// The chat service's embed page for the operator's site: `base` + "/chat/embed/"
// with the query key "website_id". Nothing about the user goes into it.
[[nodiscard]] QUrl supportChatUrl(const QString &base, const QString &siteId);

// The address built from the build's settings.
[[nodiscard]] QUrl configuredSupportChatUrl();

// A main-frame navigation or a pop-up (which opens in the same view): an https
// address with a host, or http on the loopback (isWebPageAddress).
[[nodiscard]] bool mayLoadInChatView(const QUrl &url);

// The browser hand-over: https with a host and no user-info.
[[nodiscard]] bool mayOpenChatInBrowser(const QUrl &url);
