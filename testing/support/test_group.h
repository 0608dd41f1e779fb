// A folder's test files link into one program; each file group still runs as a
// CTest entry of its own, which names its files with --pelko_files=a.cpp,b.cpp.
#pragma once

namespace pelko::testing {

// Takes --pelko_files=... (and --pelko_app, --pelko_list_files) out of argv, before
// QCoreApplication or GoogleTest read it, and remembers them.
void takeGroupArgument(int &argc, char **argv);

// The application a group's tests run in, from --pelko_app=none|core|gui
// (taken by takeGroupArgument): a folder's program holds groups of each kind,
// and each runs in the one its kind had as a program of its own.
enum class GroupApp { none, core, gui };
// What --pelko_app said; `fallback` when it was not given (a run by hand).
GroupApp groupApp(GroupApp fallback);

// After InitGoogleTest, RUN_ALL_TESTS over the remembered group: only the
// tests defined in its files, unless a --gtest_filter of the caller's own is in
// force. Fails when the group names files that define no test (a misspelt or
// moved file would otherwise pass by running nothing). With
// --pelko_list_files it runs nothing and prints each test's full name and the
// file that defines it, a line each.
int runGroup();

}  // namespace pelko::testing
