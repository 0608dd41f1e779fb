#pragma once

// How a refresh of the subscription on the user's request ended. The node
// selector's button and the node selection page both run it and each shows
// its own receipt or trouble dialog from this.

#include <QString>

struct SubscriptionRefreshResult {
    enum Kind {
        refreshed,  // stored, made current and applied
        skipped,    // not signed in to the gateway or not attached yet: nothing to say
        failed      // `error` says why; the caller offers the connection-trouble dialog
    };
    Kind kind = skipped;
    QString error{};
};
