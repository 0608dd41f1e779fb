#pragma once

#include "profile.h"

#include <optional>
#include <string>
#include <vector>

namespace pelko::standin {

// The proxy and rule providers the loaded profile declares. The stand-in
// downloads nothing: a provider counts the entries of its file when the file
// exists, or of the content side-loaded into it.
class Providers {
public:
    void load(const Profile &profile);
    [[nodiscard]] Json list() const;
    [[nodiscard]] std::optional<Json> find(const std::string &name) const;
    // "" on success, else the reason.
    [[nodiscard]] std::string update(const std::string &name);
    [[nodiscard]] std::string sideLoad(const std::string &name, const std::string &content);

private:
    struct Entry {
        ProviderSpec spec;
        std::int64_t count = 0;
        std::string updatedAt;
    };
    [[nodiscard]] static Json toJson(const Entry &e);
    Entry *entry(const std::string &name);

    std::vector<Entry> _entries;
};

}  // namespace pelko::standin
