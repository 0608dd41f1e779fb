#pragma once

// The invitation the share page hands out: the product site's link marked as
// coming from the app, the message around it, and the address of Telegram's
// web share with both percent-encoded.

#include <QString>

namespace share_links {

// The site with the path "/" and the query "ref=app".
[[nodiscard]] QString invitationLink(const QString &site);
// `shareBase` + "/share/url?url=" + the link + "&text=" + the text, each
// encoded as a URI component.
[[nodiscard]] QString telegramShareUrl(const QString &shareBase, const QString &link, const QString &text);

}  // namespace share_links
