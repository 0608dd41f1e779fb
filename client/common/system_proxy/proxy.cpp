/*
 * Keeps one proxy facade in a function-local static; installing again leaves the existing one in
 * place.
 */
#include "common/system_proxy/proxy.h"

#include <memory>

namespace {
std::unique_ptr<plugins::Proxy> &slot() {
    static std::unique_ptr<plugins::Proxy> p;
    return p;
}
}  // namespace

plugins::Proxy *proxy() { return slot().get(); }

void installProxy() {
    if (!slot()) slot() = std::make_unique<plugins::Proxy>();
}
