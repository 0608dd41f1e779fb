#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

namespace pelko::helper {

// The last lines the engine wrote to its standard error (and failed starts),
// shared by every child started during the life of the service.
class LogRing {
public:
    static constexpr std::size_t kCapacity = 100;

    // Stores the text followed by one line feed, dropping the oldest entry when full.
    void append(std::string text);
    // All entries, oldest first, joined by "\n" (so two lines a, b give "a\n\nb\n").
    [[nodiscard]] std::string text() const;

private:
    mutable std::mutex _mutex;
    std::deque<std::string> _entries;
};

}  // namespace pelko::helper
