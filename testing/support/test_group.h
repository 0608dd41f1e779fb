// A folder's test files link into one program; each file group still runs as a
// CTest entry of its own, which names its files with --pelko_files=a.cpp,b.cpp.
#pragma once

namespace pelko::testing {

// Takes --pelko_files=... (and --pelko_list_files) out of argv, before
// QCoreApplication or GoogleTest read it, and remembers them.
void takeGroupArgument(int &argc, char **argv);

// After InitGoogleTest, RUN_ALL_TESTS over the remembered group: only the
// tests defined in its files, unless a --gtest_filter of the caller's own is in
// force. Fails when the group names files that define no test (a misspelt or
// moved file would otherwise pass by running nothing). With
// --pelko_list_files it runs nothing and prints each test's full name and the
// file that defines it, a line each.
int runGroup();

}  // namespace pelko::testing
