#pragma once

// A subscription-sized profile: 10,000 proxies, 200 groups (every third one
// an automatic url-test group), 30,000 rules and one provider; other sizes
// keep those proportions (a group per 50 proxies, three rules per proxy).

#include "common/json.h"

#include <string>

struct LargeProfileOptions {
    // The delay-test address of the automatic groups.
    std::string testUrl = "https://www.gstatic.com/generate_204";
    // Whether the automatic groups carry a test interval (an engine then
    // measures their members when it loads the profile).
    bool interval = true;
    int proxies = 10'000;
};

[[nodiscard]] Json largeProfile(const LargeProfileOptions &options = {});
