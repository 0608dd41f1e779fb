#pragma once

// Upload, download, total and expiry of a subscription.

#include "common/record.h"

struct SubscriptionInfo {
    qint64 upload = 0;
    qint64 download = 0;
    qint64 total = 0;
    qint64 expire = 0;

// clang-format off
#define SUBSCRIPTION_INFO_FIELDS(F)                                                              \
    F(upload, "upload", Optional) F(download, "download", Optional) F(total, "total", Optional) \
    F(expire, "expire", Optional)
    // clang-format on
    PELKO_RECORD(SubscriptionInfo, SUBSCRIPTION_INFO_FIELDS)
    PELKO_RECORD_JSON(SubscriptionInfo, SUBSCRIPTION_INFO_FIELDS)
#undef SUBSCRIPTION_INFO_FIELDS
};
