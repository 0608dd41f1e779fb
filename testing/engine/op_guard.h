#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace pelko::standin {

// The deadline of one delay test or probe: when it expires, every resource the
// operation registered (sleep timer, resolver, socket) is cancelled, so each
// pending step wakes up at once and sees `expired`.
struct OpGuard {
    bool expired = false;
    std::vector<std::function<void()>> cancels;

    void onExpire(std::function<void()> fn) {
        if (expired) fn();
        else cancels.push_back(std::move(fn));
    }
    void expire() {
        expired = true;
        auto fns = std::move(cancels);
        for (auto &f : fns) f();
    }
};

}  // namespace pelko::standin
