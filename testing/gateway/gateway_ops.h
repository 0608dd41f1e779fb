#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// The engine profile the sealed subscription carries unless a test sets its own.
extern const char kStandinProfile[];

// What one listening address does with a connection:
//   ok           answers as the gateway does
//   blackhole    never completes a TCP connect
//   slow         answers after "slowMs"
//   tls_fail     answers the TLS hello with plain text
//   tls_stall    accepts TCP, then never answers the TLS hello
//   wrong_pin    serves a self-signed certificate of another key
//   decoy        answers with an HTML page
//   bad_sig      signs answers with another key
//   upper_sig    signs answers in upper-case hex
//   no_sig       sends answers without a signature
//   not_json     signs a body that is not JSON
//   not_object   signs a JSON body that is not an object
//   doh_garbage  answers DNS-over-HTTPS lookups with a body that is not JSON
//   code         answers every call with the business code "code"
enum class Mode {
    ok,
    blackhole,
    slow,
    tlsFail,
    tlsStall,
    wrongPin,
    decoy,
    badSig,
    upperSig,
    noSig,
    notJson,
    notObject,
    dohGarbage,
    code
};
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
// subscription, endpoint lists, a DNS-over-HTTPS JSON resolver and the files of
// object storage (the emergency manifest "manifest", the rescue bundle sealed
// from "rescue" with the build's labels, and whatever lies in <dir>/files).
// Thread-safe.
class Gateway {
public:
    explicit Gateway(nlohmann::json config);

    HttpAnswer handle(const HttpRequest &request, const std::string &localIp);
    // GET of a file; 404 when there is none.
    HttpAnswer file(const std::string &path);
    // Admin: changes behaviour; answers the recorded requests.
    void configure(const nlohmann::json &patch);
    nlohmann::json recorded();
    void clearRecorded();
    AddressBehaviour behaviourOf(const std::string &ip);
    int slowMs();
    // "delayMs": {"/guest": 300} holds the answer of that operation back,
    // outside the lock, so other calls are answered meanwhile.
    int delayMsOf(const std::string &path);
    bool chunked();

private:
    HttpAnswer doh(const HttpRequest &request, Mode mode);
    HttpAnswer gateway(const HttpRequest &request, const std::string &localIp, nlohmann::json &record);
    // The envelope signed as the address's mode has it (wrong key, upper case,
    // no signature, a body that is no JSON object).
    HttpAnswer signedAnswer(const std::string &key, const nlohmann::json &envelope, Mode mode);
    // The session of `known` (not fresh, its keys kept), else of a new account.
    nlohmann::json issueSession(const std::string &email, bool guest, std::optional<long long> known = std::nullopt);
    // With "sessionsFile" in the config, the sessions outlive the process:
    // read at start, written (owner-only) after each new one, so a client's
    // stored session is still known to the next run on the same file.
    void loadSessions();
    void saveSessions() const;
    nlohmann::json sealSubscription(const std::string &aesKey);
    // The operations (operations.cpp): the answer envelope of one verified
    // request; `_mutex` is held.
    nlohmann::json operation(const std::string &op, long long uid, const nlohmann::json &params,
                             const HttpRequest &request);
    nlohmann::json accountOperation(const std::string &op, long long uid, const nlohmann::json &params,
                                    const HttpRequest &request, bool &handled);
    nlohmann::json shopOperation(const std::string &op, long long uid, const nlohmann::json &params, bool &handled);
    void rememberDevice(long long uid, const nlohmann::json &params, const HttpRequest &request);
    // The data of a heartbeat's answer: the next of "heartbeatReplies" (each
    // used once), else "heartbeatReply", over {"accepted", "server_time"};
    // with "ackReceipts" every receipt the heartbeat carried is acknowledged.
    nlohmann::json heartbeatReply(const nlohmann::json &beat);
    [[nodiscard]] long long nowMs() const;

    std::mutex _mutex;
    nlohmann::json _config;
    std::string _appSecret;
    std::map<std::string, AddressBehaviour> _behaviour;
    struct Device {
        std::string installId, name, platform;
        long long lastSeenAt = 0;
    };
    // Status as the store numbers it: 0 pending, 1 provisioning, 2 cancelled,
    // 3 completed. Once checked out, each status check walks one step of the
    // configured "paymentSteps" (payment states); "delivered" completes it.
    struct Order {
        std::string tradeNo;
        int status = 0;
        nlohmann::json plan;
        std::string period;
        long long amount = 0;
        long long createdAt = 0;
        bool checkedOut = false;
        std::size_t paymentStep = 0;
        std::string paymentState = "pending";
    };
    struct Session {
        std::string hmac, aes, email;
        bool guest = false;
        std::string installId;
        std::string resetStatus = "can_request";
    };
    std::map<long long, Session> _sessions;
    long long _nextUid = 1000;
    std::map<std::string, std::vector<Device>> _devices;  // by account (e-mail, or "uid:<n>" for guests)
    // Accounts that claimed today's reward: a claim belongs to the account,
    // so signing in again the same day finds it claimed.
    std::set<std::string> _checkedIn;
    std::map<std::string, std::vector<Order>> _orders;
    std::map<std::string, std::string> _emailCodes;
    long long _nextOrder = 1;
    long long _skewMs = 0;
    nlohmann::json _recorded = nlohmann::json::array();
};

}  // namespace standin
