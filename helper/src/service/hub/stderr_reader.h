#pragma once

#include <cstddef>
#include <functional>

namespace pelko::helper {

class LogRing;

// Reads up to `size` bytes into `buffer`: the count read, 0 at the end of input,
// a negative value when the read fails.
using ReadBytes = std::function<long(char *buffer, std::size_t size)>;

// Stores each line of a child's standard error in the ring until its input ends.
// Lines lose their line feed and one carriage return before it; a last line
// without a line feed is stored too. After a line that is not UTF-8 nothing more
// is stored, but the input is still drained to its end: a reader that gave up
// would leave the child to die of a broken pipe on its next write.
void readStderrLines(const ReadBytes &read, LogRing &ring);

}  // namespace pelko::helper
