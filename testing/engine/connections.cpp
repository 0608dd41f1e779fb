/*
 * Keeps the list of open connections and the byte counters behind it. A connection is added, has
 * its bytes counted in both directions and is removed at its end, while the totals keep what it
 * carried. sample() turns the totals into rates by comparing them with the previous call. Nothing
 * here locks, so calls must not overlap.
 */
#include "connections.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace pelko::standin {

std::string isoNow() {
    const auto now = std::chrono::system_clock::now();
    const auto t = std::chrono::system_clock::to_time_t(now);
    // Seconds and milliseconds come from the same reading of the clock, so they cannot disagree. 7
    // ms is printed as ".007Z".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// Builds a random id in version 4 UUID form: the third group starts with a fixed 4, and 0x8000 |
// 14 random bits makes the fourth start with 8, 9, a or b.
std::string newConnectionId() {
    static std::mt19937_64 rng{std::random_device{}()};
    const auto a = rng(), b = rng();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                  static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return buf;
}

Json Connection::toJson() const {
    return {{"id", id},       {"upload", upload},          {"download", download},
            {"start", start}, {"metadata", metadata},      {"chains", chains},
            {"rule", rule},   {"rulePayload", rulePayload}};
}

// The id must not be open already: a repeat would replace the map entry and stand twice in _order.
std::shared_ptr<Connection> ConnectionTable::add(Connection c) {
    auto p = std::make_shared<Connection>(std::move(c));
    _open[p->id] = p;
    _order.push_back(p->id);
    return p;
}

void ConnectionTable::remove(const std::string &id) {
    _open.erase(id);
    _order.erase(std::remove(_order.begin(), _order.end(), id), _order.end());
}

void ConnectionTable::countUp(Connection &c, std::int64_t n) {
    c.upload += n;
    _all.up += n;
    // Proxied bytes count in both totals, so _proxied is a part of _all.
    if (c.proxied) _proxied.up += n;
}

void ConnectionTable::countDown(Connection &c, std::int64_t n) {
    c.download += n;
    _all.down += n;
    if (c.proxied) _proxied.down += n;
}

// The differences are bytes per second only if this runs once a second: a total going from 1000 to
// 1500 gives a rate of 500.
void ConnectionTable::sample() {
    _rateAll = {_all.up - _lastAll.up, _all.down - _lastAll.down};
    _rateProxied = {_proxied.up - _lastProxied.up, _proxied.down - _lastProxied.down};
    _lastAll = _all;
    _lastProxied = _proxied;
}

// The last samples must be cleared with the totals, or the next sample() would give a negative
// rate.
void ConnectionTable::resetTraffic() { _all = _proxied = _lastAll = _lastProxied = _rateAll = _rateProxied = {}; }

bool ConnectionTable::close(const std::string &id) {
    auto it = _open.find(id);
    if (it == _open.end()) return false;
    // This copy keeps the connection alive while its callback runs, even if the callback removes
    // it from the table.
    auto c = it->second;
    if (c->close) c->close();
    return true;
}

void ConnectionTable::closeAll() {
    auto open = _open;  // closing removes entries
    for (auto &[id, c] : open)
        if (c->close) c->close();
}

Json ConnectionTable::toJson() const {
    Json list = Json::array();
    // Walking _order lists connections in the order they were opened; the map alone would sort
    // them by id.
    for (const auto &id : _order)
        if (auto it = _open.find(id); it != _open.end()) list.push_back(it->second->toJson());
    return {{"downloadTotal", _all.down}, {"uploadTotal", _all.up}, {"connections", std::move(list)}};
}

}  // namespace pelko::standin
