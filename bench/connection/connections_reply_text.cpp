/*
 * Builds a synthetic connections answer as JSON text in one pass, each record computed from its
 * index and the second alone, so equal arguments give equal text.
 */
#include "connections_reply_text.h"

#include "common/json.h"

namespace pelko::bench {

std::string connectionsReply(int count, int second) {
    // Made an array up front, so that a count of zero still gives an empty list and not null.
    Json list = Json::array();
    // The index window slides with the second: for a count of 5000, second 0 covers 0 to 4999 and
    // second 1 covers 1 to 5000, so 4999 ids appear in both.
    for (int n = second; n < count + second; ++n) {
        // Only the traffic depends on the second; the other fields follow n, so a connection stays
        // the same record between answers. For n = 10 the upload is 1304 at second 0 and 5400 at
        // second 1.
        list.push_back({{"id", "5f1c9e2a-7b3d-4c11-9e0f-" + std::to_string(100000 + n)},
                        {"upload", 1234 + n * 7 + (n % 10 == 0 ? second * 4096 : 0)},
                        {"download", 98765 + n * 13 + (n % 10 == 0 ? second * 65536 : 0)},
                        {"start", "2026-03-05T14:07:09.120538+08:00"},
                        {"metadata",
                         {{"network", "tcp"},
                          {"type", "Mixed"},
                          {"sourceIP", "127.0.0.1"},
                          {"destinationIP", "93.184.216." + std::to_string(n % 250)},
                          {"sourcePort", std::to_string(40000 + n % 20000)},
                          {"destinationPort", "443"},
                          {"host", "svc" + std::to_string(n) + ".example.org"},
                          {"dnsMode", "fake-ip"},
                          {"uid", 1000},
                          {"process", "browser"},
                          {"processPath", "/usr/bin/browser"},
                          {"specialProxy", ""},
                          {"specialRules", ""},
                          {"remoteDestination", "93.184.216.34"},
                          {"sourceGeoIP", Json::array()},
                          {"destinationGeoIP", {"US"}},
                          {"sourceIPASN", ""},
                          {"destinationIPASN", "AS15133"}}},
                        {"chains", {"hk-01", "Proxy"}},
                        {"rule", "Match"},
                        {"rulePayload", ""}});
    }
    return Json{{"downloadTotal", 1}, {"uploadTotal", 1}, {"connections", std::move(list)}}.dump();
}

}  // namespace pelko::bench
