#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

// What one listening address does with a connection.
enum class Mode { ok, blackhole, slow, tlsFail, wrongPin, decoy, badSig, code };
Mode modeFromName(const std::string &name);

struct HttpRequest {
    std::string method, path, query;
    std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in order
    std::string body;
    [[nodiscard]] std::string header(const std::string &name) const;
};

struct HttpAnswer {
    int status = 200;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct AddressBehaviour {
    Mode mode = Mode::ok;
    int code = 0;  // Mode::code: the business code every answer carries
};

// The operator gateway's side of the signed protocol, written from the protocol
// description alone: request checks, signed answers, sessions, the sealed
// subscription, endpoint lists and a DNS-over-HTTPS JSON resolver. Thread-safe.
class Gateway {
public:
    explicit Gateway(nlohmann::json config);

    HttpAnswer handle(const HttpRequest &request, const std::string &localIp);
    // Admin: changes behaviour; answers the recorded requests.
    void configure(const nlohmann::json &patch);
    nlohmann::json recorded();
    void clearRecorded();
    AddressBehaviour behaviourOf(const std::string &ip);
    int slowMs();
    bool chunked();

private:
    HttpAnswer doh(const HttpRequest &request);
    HttpAnswer gateway(const HttpRequest &request, const std::string &localIp, nlohmann::json &record);
    HttpAnswer signedAnswer(const std::string &key, const nlohmann::json &envelope, bool wrongKey);
    nlohmann::json issueSession(const std::string &email, bool guest);
    nlohmann::json sealSubscription(const std::string &aesKey);
    [[nodiscard]] long long nowMs() const;

    std::mutex _mutex;
    nlohmann::json _config;
    std::string _appSecret;
    std::map<std::string, AddressBehaviour> _behaviour;
    struct Session {
        std::string hmac, aes, email;
        bool guest = false;
    };
    std::map<long long, Session> _sessions;
    long long _nextUid = 1000;
    long long _skewMs = 0;
    nlohmann::json _recorded = nlohmann::json::array();
};

}  // namespace standin
