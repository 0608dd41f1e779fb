#pragma once

// The waits and tries of one check round and of the health tick (the round
// itself: manager/connect_flow/check_pipeline.h).

#include <chrono>

// Waits and tries of the checks.
struct ConnectCheckTiming {
    std::chrono::milliseconds debounce{600};
    int adapterTries = 20;
    std::chrono::milliseconds adapterGap{600};
    std::chrono::milliseconds proxyFirstWait{4000};
    std::chrono::milliseconds proxySecondWait{3000};
    std::chrono::milliseconds proxyPoll{500};
    int nodeTries = 16;
    std::chrono::milliseconds nodeGap{500};
    std::chrono::milliseconds delayLimit{6000};
    std::chrono::milliseconds probeLimit{20000};
    std::chrono::milliseconds healthInterval{480000};
};
