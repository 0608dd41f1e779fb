#pragma once

// What the embedded payment view may do. The payment site is a stranger's
// page inside the program: it may move its own frame between https pages only
// (no plain http, no local files, no custom schemes that would start other
// programs), and
// only a safe https address ever leaves for the system browser.

#include <QString>
#include <QUrl>

// A main-frame navigation (a pop-up included, which opens in the same view):
// an https address with a host, or http on the loopback (isWebPageAddress).
[[nodiscard]] bool mayLoadInPaymentView(const QUrl &url);

// "Open in browser": https with a host and no user-info.
[[nodiscard]] bool mayOpenInBrowser(const QUrl &url);

// The payment site came back to one of the panel's order pages: the user may have paid.
[[nodiscard]] bool isOrderPage(const QString &url);
