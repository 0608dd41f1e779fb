#pragma once

#include <string>
#include <string_view>

namespace pelko::testing {

// The build compiles in what a test opens at run time (other programs of the
// build, checked-in data, the pictures' folder) as paths relative to the test
// program's own folder, so the program's text is the same in every clone of
// the tree and the compiler cache is shared between them. This gives the
// absolute path back.
[[nodiscard]] std::string treePath(std::string_view relativeToProgram);

}  // namespace pelko::testing
