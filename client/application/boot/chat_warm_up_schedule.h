#pragma once

// When the support chat's page is loaded in the background so that its
// resources are in the web view's cache when the user opens the chat: at
// most one attempt a day, and none within a week of a warm-up that worked.
// The attempt's time is stored before the warm-up starts, so a warm-up that
// never ends still counts as the day's attempt.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class PreferencesStore;

class ChatWarmUpSchedule {
public:
    static constexpr qint64 kAttemptGapMs = 86'400'000;   // 24 hours
    static constexpr qint64 kSuccessGapMs = 604'800'000;  // 7 days
    static QString attemptKey();                          // "crisp_warm_attempt_ts"
    static QString successKey();                          // "crisp_warm_ok_ts"

    // `warmUp` gives true after a complete warm-up and never throws.
    ChatWarmUpSchedule(PreferencesStore &prefs, std::function<QCoro::Task<bool>()> warmUp);

    // True when a warm-up was started; nothing is thrown.
    QCoro::Task<bool> run();

private:
    PreferencesStore &_prefs;
    std::function<QCoro::Task<bool>()> _warmUp;
};
