/*
 * Holds one process-wide Proxy, null until installProxy() creates it; later calls keep it.
 */
#include "common/proxy.h"

#include <memory>

namespace {
std::unique_ptr<Proxy> &slot() {
    static std::unique_ptr<Proxy> p;
    return p;
}
}  // namespace

Proxy *proxy() { return slot().get(); }

void installProxy() {
    if (!slot()) slot() = std::make_unique<Proxy>();
}
