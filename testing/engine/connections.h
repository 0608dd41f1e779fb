#pragma once

#include "profile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pelko::standin {

struct TrafficPair {
    std::int64_t up = 0;
    std::int64_t down = 0;
};

struct Connection {
    std::string id;
    std::string start;  // ISO 8601
    Json metadata;
    std::vector<std::string> chains;
    std::string rule;
    std::string rulePayload;
    bool proxied = false;  // anything but DIRECT
    std::int64_t upload = 0;
    std::int64_t download = 0;
    std::function<void()> close;  // closes both sides of the connection

    [[nodiscard]] Json toJson() const;
};

// Open connections of the mixed port and the traffic counters: totals since the
// last reset, for all traffic and for traffic through proxies, and the rate of
// the last whole second.
class ConnectionTable {
public:
    std::shared_ptr<Connection> add(Connection c);
    void remove(const std::string &id);
    void countUp(Connection &c, std::int64_t n);
    void countDown(Connection &c, std::int64_t n);

    [[nodiscard]] TrafficPair total(bool onlyProxied) const { return onlyProxied ? _proxied : _all; }
    [[nodiscard]] TrafficPair rate(bool onlyProxied) const { return onlyProxied ? _rateProxied : _rateAll; }
    void sample();  // once a second
    void resetTraffic();

    bool close(const std::string &id);
    void closeAll();
    [[nodiscard]] Json toJson() const;  // {"downloadTotal", "uploadTotal", "connections": [...]}
    [[nodiscard]] std::size_t size() const { return _open.size(); }

private:
    std::map<std::string, std::shared_ptr<Connection>> _open;
    std::vector<std::string> _order;
    TrafficPair _all, _proxied, _lastAll, _lastProxied, _rateAll, _rateProxied;
};

[[nodiscard]] std::string isoNow();
[[nodiscard]] std::string newConnectionId();

}  // namespace pelko::standin
