#pragma once

#include "profile.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace pelko::standin {

// The engine's side of the scheduler policy: a generation, a core context bound
// to the loaded configuration's digest, and the proxy names excluded under that
// context until their expiry.
class SchedulerPolicy {
public:
    // Answers one operation object ("status", "bind" or "install") with its
    // acknowledgement object.
    [[nodiscard]] Json handle(const Json &op, const std::string &configSha256);
    // The same under a fault mode of the control file; none: no reply at all.
    [[nodiscard]] std::optional<Json> answer(const Json &op, const std::string &configSha256, const std::string &fault);
    [[nodiscard]] bool isBlocked(const std::string &proxy, std::int64_t nowMs) const;
    // A new configuration: the old binding and its exclusions no longer hold.
    void configurationChanged();

private:
    [[nodiscard]] Json ack(bool ok, const std::string &code, const std::string &configSha256) const;

    std::int64_t _generation = 1;
    std::string _context;
    std::int64_t _revision = 0;
    std::int64_t _expiresAtMs = 0;
    std::set<std::string> _blocked;
    // The "silent:<n>" mode last seen and the installs it has swallowed.
    std::string _silentMode;
    std::int64_t _silenced = 0;
};

}  // namespace pelko::standin
