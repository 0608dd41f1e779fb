#pragma once

// SubscriptionInfo belongs with the profile; the record itself stays where the
// engine link reads it, and the header parser lives here.

#include "models/core/subscription_info.h"

#include <QString>

#include <optional>

namespace SubscriptionInfoExt {
// Parses a "subscription-userinfo" header value such as
// "upload=12; download=34; total=999; expire=0". Keys are case-sensitive, the
// later of two equal keys wins, an unparsable number counts as 0, a piece
// without "=" is skipped, and no value at all gives four zeros.
SubscriptionInfo formHString(const std::optional<QString> &header);
}  // namespace SubscriptionInfoExt
