#pragma once

#include <chrono>

// Counts quick taps on a hidden gate: each tap must follow the previous one
// within the window, and the series completes on the required count, after
// which counting starts anew. The caller passes the time of each tap, so the
// count needs no timer of its own.
class SecretTapSeries {
public:
    static constexpr int kRequiredTaps = 7;
    static constexpr std::chrono::milliseconds kWindow{5000};

    // True on the tap that completes a series.
    bool tap(std::chrono::milliseconds now);
    [[nodiscard]] int count() const { return _count; }

private:
    int _count = 0;
    std::chrono::milliseconds _last{0};
};
