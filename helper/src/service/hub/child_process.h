#pragma once

#include <string>

#include "service/hub/outcome.h"
#include "service/hub/program_file.h"
#include "service/hub/unique_handle.h"

namespace pelko::helper {

// What the platform gives for a started process; closing it does not end it.
struct ChildHandles {
#ifdef _WIN32
    UniqueHandle process;
    UniqueHandle thread;
#else
    int pid = -1;
#endif
};

struct SpawnedChild {
    ChildHandles handles;
    UniqueHandle stderrRead;  // taken by the reader thread
};

// Starts the program copy with exactly one argument, `path` standing for the
// program in the command line; standard input and output inherited, standard
// error into a new pipe. The failure is osErrorText().
[[nodiscard]] Outcome<SpawnedChild> spawnChild(const ProgramFile &program, const std::string &path,
                                               const std::string &arg);

// Whether the process has not ended yet; it stays unreaped either way.
[[nodiscard]] bool childRunning(const ChildHandles &child);

// Ends the process with exit code 1 (or its platform equivalent) and waits for
// its end without a time limit; failures (it had already ended) are ignored.
void terminateAndWait(ChildHandles &child);

// One read from a pipe: bytes read, 0 at its end (a broken pipe included), -1 on failure.
long readPipe(NativeHandle pipe, char *buffer, std::size_t size);

}  // namespace pelko::helper
