#pragma once

// Waiting in a test of pictures: the stepped animation clock moves on a frame
// at a time while the event loop runs, so pages and dialogs finish the
// transitions they start (a plain wait would never see them end).

#include "render_support.h"
#include "support/event_loop.h"

#include <chrono>
#include <functional>

namespace pelko::testing::render {

// True once `done` holds, within 600 frames of 16 ms.
inline bool settleUntil(const std::function<bool()> &done) {
    for (int frame = 0; frame < 600; ++frame) {
        if (done()) return true;
        advance(16);
        spinUntil(done, std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace pelko::testing::render
