/*
 * Chooses the GoogleTest tests of a run by the source file that defines them. takeGroupArgument
 * strips the group options from argv and keeps them in function-local statics, and runGroup later
 * reads them to print the tests or to turn the file list into a filter of exact test names. The
 * first call belongs before InitGoogleTest and the second after it, because selectGroup reads the
 * caller's filter from GoogleTest's own flag.
 */
#include "test_group.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelko::testing {
namespace {

constexpr std::string_view kFlag = "--pelko_files=";
constexpr std::string_view kAppFlag = "--pelko_app=";

// Empty means the option was not given, which differs from an explicit "none".
std::optional<GroupApp> &askedApp() {
    static std::optional<GroupApp> app;
    return app;
}

// An unknown value ends the process with status 2 instead of quietly using the fallback.
GroupApp readApp(std::string_view value) {
    if (value == "none") return GroupApp::none;
    if (value == "core") return GroupApp::core;
    if (value == "gui") return GroupApp::gui;
    std::cerr << "--pelko_app: none, core or gui, not \"" << value << "\"\n";
    std::exit(2);
}

std::vector<std::string> &groupFiles() {
    static std::vector<std::string> files;
    return files;
}

bool &listFilesAsked() {
    static bool asked = false;
    return asked;
}

// A test's file as the compiler saw it: absolute, or relative to a unity
// batch ("../../tests/client/x/y_test.cpp"). The group names files from the
// repository root.
bool sameFile(std::string_view seen, std::string_view named) {
    if (seen.size() < named.size() || seen.substr(seen.size() - named.size()) != named) {
        return false;
    }
    // The match has to begin at a folder boundary: "x/my_test.cpp" ends with "y_test.cpp", but the
    // character before that is 'm', so it is refused.
    return seen.size() == named.size() || seen[seen.size() - named.size() - 1] == '/';
}

// GoogleTest's wildcards: '*' any run of characters, '?' one character.
bool globMatches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) {
        return name.empty();
    }
    if (pattern.front() == '*') {
        // Tries each length for the star, from nothing to the whole name. For "*b" against "ab",
        // skip 0 compares "b" with "ab" and fails, and skip 1 compares "b" with "b" and succeeds.
        for (std::size_t skip = 0; skip <= name.size(); ++skip) {
            if (globMatches(pattern.substr(1), name.substr(skip))) {
                return true;
            }
        }
        return false;
    }
    // A name that has run out fails here while the pattern still wants a character; only a star
    // can match nothing.
    return !name.empty() && (pattern.front() == '?' || pattern.front() == name.front()) &&
           globMatches(pattern.substr(1), name.substr(1));
}

bool anyPatternMatches(std::string_view patterns, std::string_view name) {
    while (true) {
        const auto colon = patterns.find(':');
        // Without a colon, substr(0, npos) takes all that is left, so the last pattern needs no
        // case of its own.
        if (globMatches(patterns.substr(0, colon), name)) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        patterns = patterns.substr(colon + 1);
    }
}

// A filter in GoogleTest's form: positive patterns, then '-' and negative ones.
bool filterMatches(std::string_view filter, std::string_view name) {
    // With "A.*:B.*-A.Slow" the positive part is "A.*:B.*"; the name "A.Slow" passes it and is
    // then refused by the negative part.
    const auto dash = filter.find('-');
    const std::string_view positive = dash == std::string_view::npos ? filter : filter.substr(0, dash);
    // An empty positive part, as in "-A.Slow", lets every name through to the negative check.
    if (!positive.empty() && !anyPatternMatches(positive, name)) {
        return false;
    }
    return dash == std::string_view::npos || !anyPatternMatches(filter.substr(dash + 1), name);
}

// The group's tests, narrowed by a filter of the caller's own (the pictures
// run of a view test names its group and "*.Pictures*").
bool selectGroup() {
    const auto &files = groupFiles();
    // Without a file list the caller's filter stays in force unchanged.
    if (files.empty()) {
        return true;
    }
    const std::string callerFilter = GTEST_FLAG_GET(filter);
    std::string filter;
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &test = *suite.GetTestInfo(t);
            const std::string name = std::string(suite.name()) + '.' + test.name();
            // The caller's filter has to be applied here, since the flag is overwritten below with
            // the names collected.
            if (!filterMatches(callerFilter, name)) {
                continue;
            }
            for (const auto &file : files) {
                if (sameFile(test.file(), file)) {
                    // Names are joined as GoogleTest separates patterns, for example "A.x:A.y".
                    if (!filter.empty()) {
                        filter += ':';
                    }
                    filter += name;
                    // One matching file is enough; going on could add the same name twice.
                    break;
                }
            }
        }
    }
    if (filter.empty()) {
        std::cerr << "no test";
        // "*" is GoogleTest's default filter, so the message names a filter only when it narrowed
        // the run.
        if (callerFilter != "*") {
            std::cerr << " matching " << callerFilter;
        }
        std::cerr << " is defined in the files of this group:";
        for (const auto &file : files) {
            std::cerr << ' ' << file;
        }
        std::cerr << '\n';
        return false;
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}

// The result says whether a listing was asked for, which makes runGroup stop there. The listing
// covers all registered tests, whatever the filter or file group.
bool listTestFiles() {
    if (!listFilesAsked()) {
        return false;
    }
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &test = *suite.GetTestInfo(t);
            std::cout << suite.name() << '.' << test.name() << '\t' << test.file() << '\n';
        }
    }
    return true;
}

}  // namespace

void takeGroupArgument(int &argc, char **argv) {
    // Arguments that stay are moved down in place; `kept` never passes `i`, so nothing unread is
    // overwritten. From {prog, --pelko_app=gui, -v}, "-v" moves to index 1 and argc becomes 2.
    // Index 0, the program name, is kept whatever it says.
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i > 0 && arg == "--pelko_list_files") {
            listFilesAsked() = true;
            continue;
        }
        if (i > 0 && arg.substr(0, kAppFlag.size()) == kAppFlag) {
            askedApp() = readApp(arg.substr(kAppFlag.size()));
            continue;
        }
        if (i > 0 && arg.substr(0, kFlag.size()) == kFlag) {
            std::string_view rest = arg.substr(kFlag.size());
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                // Files are appended, so a repeated option extends the group. "a.cpp,b.cpp" adds
                // two entries, and a trailing comma adds none.
                groupFiles().emplace_back(rest.substr(0, comma));
                rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    // Keeps the shortened argv terminated by a null pointer, as main received it.
    argv[argc] = nullptr;
}

GroupApp groupApp(GroupApp fallback) { return askedApp().value_or(fallback); }

int runGroup() {
    // Listing comes before selection, so it works even when the group's files define no test.
    if (listTestFiles()) {
        return 0;
    }
    if (!selectGroup()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}

}  // namespace pelko::testing
