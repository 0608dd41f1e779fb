#include "test_group.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace pelko::testing {
namespace {

constexpr std::string_view kFlag = "--pelko_files=";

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
    return seen.size() == named.size() || seen[seen.size() - named.size() - 1] == '/';
}

bool selectGroup() {
    const auto &files = groupFiles();
    if (files.empty() || GTEST_FLAG_GET(filter) != "*") {
        return true;
    }
    std::string filter;
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &test = *suite.GetTestInfo(t);
            for (const auto &file : files) {
                if (sameFile(test.file(), file)) {
                    if (!filter.empty()) {
                        filter += ':';
                    }
                    filter += std::string(suite.name()) + '.' + test.name();
                    break;
                }
            }
        }
    }
    if (filter.empty()) {
        std::cerr << "no test is defined in the files of this group:";
        for (const auto &file : files) {
            std::cerr << ' ' << file;
        }
        std::cerr << '\n';
        return false;
    }
    GTEST_FLAG_SET(filter, filter);
    return true;
}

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
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i > 0 && arg == "--pelko_list_files") {
            listFilesAsked() = true;
            continue;
        }
        if (i > 0 && arg.substr(0, kFlag.size()) == kFlag) {
            std::string_view rest = arg.substr(kFlag.size());
            while (!rest.empty()) {
                const auto comma = rest.find(',');
                groupFiles().emplace_back(rest.substr(0, comma));
                rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

int runGroup() {
    if (listTestFiles()) {
        return 0;
    }
    if (!selectGroup()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}

}  // namespace pelko::testing
