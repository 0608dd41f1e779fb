#pragma once

#include "connections.h"
#include "proxy_table.h"
#include "router.h"

#include <string>

namespace pelko::standin {

struct RouteDecision {
    RouteChoice choice;
    Resolved via;
    bool blocked = false;  // excluded by the scheduler policy in force
    bool known = true;     // decideFor: the name is a node, a group or a built-in
};

// What the mixed port and the delay tests need from the engine around them.
class ProxyContext {
public:
    virtual ~ProxyContext() = default;
    virtual RouteDecision decide(const std::string &host) = 0;
    virtual RouteDecision decideFor(const std::string &proxyName) = 0;
    virtual ConnectionTable &connections() = 0;
    virtual void log(const std::string &level, const std::string &payload) = 0;
    virtual void connectionOpened(const Connection &c) = 0;
};

}  // namespace pelko::standin
