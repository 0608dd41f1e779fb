/*
 * Keeps at most one child, with the program copy it runs from, and feeds its standard error to the
 * log ring. start and stop take _operation first and _slotMutex second, an order that new methods
 * have to keep; running takes just _slotMutex.
 */
#include "service/hub/child_slot.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "service/hub/log_ring.h"
#include "service/hub/stderr_reader.h"

namespace pelko::helper {

// Needs _operation held. Child and copy are moved out under _slotMutex but the wait happens
// outside it, so running() can answer false meanwhile; the copy goes only after the child has
// ended.
void ChildSlot::stopLocked() {
    std::optional<ChildHandles> child;
    std::optional<ProgramFile> program;
    {
        const std::lock_guard slot(_slotMutex);
        child.swap(_child);
        program.swap(_program);
    }
    if (child) terminateAndWait(*child);
}

bool ChildSlot::running() {
    const std::lock_guard slot(_slotMutex);
    return _child && childRunning(*_child);
}

std::string ChildSlot::stop() {
    const std::lock_guard operation(_operation);
    stopLocked();
    return {};
}

std::string ChildSlot::start(ProgramFile program, const std::string &path, const std::string &arg) {
    const std::lock_guard operation(_operation);
    stopLocked();
    const std::lock_guard slot(_slotMutex);
    auto spawned = spawnChild(program, path, arg);
    if (!spawned.ok()) {
        _ring.append(spawned.error());
        return spawned.error();
    }
    _child = std::move(spawned.value().handles);
    _program = std::move(program);
    try {
        // The thread owns the pipe's read end and outlives this call, so the ring it refers to
        // must outlive the thread.
        std::thread([pipe = std::move(spawned.value().stderrRead), &ring = _ring] {
            readStderrLines([&](char *buffer, std::size_t size) { return readPipe(pipe.get(), buffer, size); }, ring);
        }).detach();
    } catch (const std::system_error &e) {
        std::fprintf(stderr, "cannot start the engine's log reader: %s\n", e.what());
        std::abort();
    }
    return {};
}

}  // namespace pelko::helper
