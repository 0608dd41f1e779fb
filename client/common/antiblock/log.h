#pragma once

#include <QString>

#include <functional>

// The gateway's log: one sink set by the program's entry point ("[GW] " + the
// message to the application log); without it, the debug console. Host names,
// URLs and addresses reach it only through the mask helpers below.
using GwLogSink = std::function<void(const QString &message)>;

void setGwLogSink(GwLogSink sink);
void gwLog(const QString &message);  // never fails

// "api.example.com" -> "api.***"; "" -> "***"; no dot -> first character + "***".
[[nodiscard]] QString gwMaskHost(const QString &host);
// Scheme "://" masked host; path, port and query dropped; "***" when unparsable.
[[nodiscard]] QString gwMaskUrl(const QString &url);
// "10.1.2.3" -> "10.1.*.*"; other texts longer than four characters: the first
// four + "***"; shorter ones "***".
[[nodiscard]] QString gwMaskIp(const QString &ip);
// Error texts may quote addresses and host names (a socket error, "bad response
// signature from <ip>"); this masks every IPv4 literal, IPv6 literal and dotted
// host name inside a free text before it is logged.
[[nodiscard]] QString gwMaskText(const QString &text);
