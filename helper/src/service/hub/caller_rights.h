#pragma once

#include <memory>
#include <optional>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

#include "service/hub/unique_handle.h"

namespace pelko::helper {

// The rights a caller's own programs have on files, so that the service opens
// a file it names only as the caller could. Empty: the service's own rights,
// for root (SYSTEM), who could open the file anyway.
struct CallerRights {
#ifdef _WIN32
    // An impersonation token of the caller's process.
    std::shared_ptr<const UniqueHandle> token;
#else
    struct Account {
        uid_t uid = 0;
        gid_t gid = 0;
        std::vector<gid_t> groups;  // supplementary groups
    };
    std::optional<Account> account;
#endif
};

}  // namespace pelko::helper
