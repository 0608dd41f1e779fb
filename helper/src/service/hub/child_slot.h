#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "service/hub/child_process.h"

namespace pelko::helper {

class LogRing;

// The one engine child the service runs at a time, and its stderr reader.
// Start and stop are serialised as whole operations: two overlapping starts
// run one after the other, so the second stops the first one's child and no
// started program is left running untracked.
class ChildSlot {
public:
    explicit ChildSlot(LogRing &ring) : _ring(ring) {}
    ChildSlot(const ChildSlot &) = delete;
    ChildSlot &operator=(const ChildSlot &) = delete;

    // Stops any running child, then starts the program copy with one argument:
    // "" when it runs, else the system's text of the error (also logged). The
    // copy is kept until the child has been stopped.
    std::string start(ProgramFile program, const std::string &path, const std::string &arg);
    // Stops the running child, if any, and waits for its end; always "".
    std::string stop();
    // Whether a child was started and has not ended yet.
    [[nodiscard]] bool running();

private:
    void stopLocked();

    LogRing &_ring;
    std::mutex _operation;  // held for a whole start or stop
    std::mutex _slotMutex;
    std::optional<ChildHandles> _child;
    std::optional<ProgramFile> _program;  // the copy the child runs
};

}  // namespace pelko::helper
