#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helper_fixture.h"
#include "support/child_process.h"
#include "support/temp_home.h"

namespace pelko::helper::testing {

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 65533;

// A copy of the helper with the test caller beside it, once under the
// client's name and once under another name, for callers that run as other
// accounts. Needs root; skipped otherwise.
class HelperCallers : public ::testing::Test {
protected:
    void SetUp() override;

    struct Call {
        const char *program = "PelkoClient";
        const char *mode = "v4";  // see test_caller_main.cpp
        uid_t uid = kNobody;
    };
    // Starts the caller; the request is on its way once it runs.
    bool startCall(pelko::testing::ChildProcess &caller, const Call &who, const std::string &method,
                   const std::string &target, const std::optional<std::string> &body = std::nullopt);
    // "<status>\n<body>" as the caller printed it.
    std::string call(const Call &who, const std::string &method, const std::string &target,
                     const std::optional<std::string> &body = std::nullopt);
    // The same, or for root (none) as this process asks itself.
    std::string ask(const std::optional<Call> &who, const std::string &method, const std::string &target,
                    const std::optional<std::string> &body = std::nullopt);
    [[nodiscard]] std::string startBodyFor(const std::string &key) const;
    // The refusal of a start whose program has this digest.
    [[nodiscard]] std::string refusal(const std::string &computed) const;

    // Starts the accounts' own processes below this folder: it and its files
    // can be read by everybody.
    pelko::testing::TempDir bin;
    std::optional<HelperUnderManager> helper;
};

}  // namespace pelko::helper::testing
