/*
 * Answers a client's HTTP requests as its gateway would: resolver queries and files over GET,
 * signed operations over POST. handle passes a request to doh, file or gateway and then stores a
 * record of it for recorded to return. gateway verifies headers, signature and timestamp before it
 * runs the operation, and signedAnswer signs the reply and applies the faults of the address's
 * mode. Config, behaviours, sessions and records are shared under _mutex; signedAnswer,
 * issueSession and sealSubscription use that state without locking it themselves.
 */
#include "gateway_ops.h"

#include "sealing.h"
#include "test_ca.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace standin {

namespace {

// Five minutes in either direction; a difference of exactly 300000 ms still passes.
constexpr long long kMaxSkewMs = 300'000;
const std::string kPrefix = "/api/v1";
const std::string kManifestPath = "/fallback/emergency-manifest.json";
const std::string kRescuePath = "/fallback/rescue-endpoints.bin";
const char kDefaultUserinfo[] = "upload=1; download=2; total=1073741824; expire=0";

}  // namespace

// An unknown name throws instead of falling back to ok, so a misspelt mode in the config or a
// patch shows at once.
Mode modeFromName(const std::string &name) {
    static const std::map<std::string, Mode> names{{"ok", Mode::ok},
                                                   {"blackhole", Mode::blackhole},
                                                   {"slow", Mode::slow},
                                                   {"tls_fail", Mode::tlsFail},
                                                   {"tls_stall", Mode::tlsStall},
                                                   {"wrong_pin", Mode::wrongPin},
                                                   {"decoy", Mode::decoy},
                                                   {"bad_sig", Mode::badSig},
                                                   {"upper_sig", Mode::upperSig},
                                                   {"no_sig", Mode::noSig},
                                                   {"not_json", Mode::notJson},
                                                   {"not_object", Mode::notObject},
                                                   {"doh_garbage", Mode::dohGarbage},
                                                   {"code", Mode::code}};
    const auto it = names.find(name);
    if (it == names.end()) throw std::runtime_error("unknown mode " + name);
    return it->second;
}

// Names are compared exactly and gateway asks in lower case, so they must be stored that way. A
// missing header and an empty one look the same to the caller.
std::string HttpRequest::header(const std::string &name) const {
    for (const auto &[k, v] : headers)
        if (k == name) return v;
    return {};
}

// Throws on an address entry without "ip" or with an unknown mode, and on a sessions file that
// cannot be used, so a bad config stops construction.
Gateway::Gateway(nlohmann::json config) : _config(std::move(config)) {
    _appSecret = fromHex(_config.value("appSecretHex", std::string()));
    _skewMs = _config.value("skewMs", 0LL);
    for (const auto &a : _config.value("addresses", nlohmann::json::array()))
        _behaviour[a.at("ip").get<std::string>()] = {modeFromName(a.value("mode", std::string("ok"))),
                                                     a.value("code", 0)};
    loadSessions();
}

namespace {
// The unsigned type matters: a negative char would give a negative index after the shift. The byte
// 0xAF becomes "af".
std::string toHex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}
}  // namespace

// Restores accounts, so uids and keys handed out earlier still work after a restart. Without a
// configured path, or when the file cannot be opened, the table stays empty; an entry lacking uid,
// hmac or aes throws.
void Gateway::loadSessions() {
    const std::string path = _config.value("sessionsFile", std::string());
    if (path.empty()) return;
    std::ifstream in(path);
    if (!in) return;
    // Parsing is told not to throw: broken text gives a discarded value, which the object check
    // turns into an error naming the path.
    const nlohmann::json saved = nlohmann::json::parse(in, nullptr, false);
    if (!saved.is_object()) throw std::runtime_error("sessions file is not a JSON object: " + path);
    for (const auto &entry : saved.value("sessions", nlohmann::json::array())) {
        Session s;
        s.hmac = fromHex(entry.at("hmac").get<std::string>());
        s.aes = fromHex(entry.at("aes").get<std::string>());
        s.email = entry.value("email", std::string());
        s.guest = entry.value("guest", false);
        s.installId = entry.value("installId", std::string());
        const long long uid = entry.at("uid").get<long long>();
        _sessions[uid] = s;
        // Keeps new uids above the restored ones so that a new account cannot take over an old
        // one: after 5 and 9 the next is at least 10.
        _nextUid = std::max(_nextUid, uid + 1);
    }
}

// Writes the full table to a temporary file beside the target and renames it into place, so the
// old file stays whole until the new one is ready.
void Gateway::saveSessions() const {
    const std::string path = _config.value("sessionsFile", std::string());
    if (path.empty()) return;
    nlohmann::json sessions = nlohmann::json::array();
    for (const auto &[uid, s] : _sessions)
        sessions.push_back({{"uid", uid},
                            {"hmac", toHex(s.hmac)},
                            {"aes", toHex(s.aes)},
                            {"email", s.email},
                            {"guest", s.guest},
                            {"installId", s.installId}});
    const std::string temporary = path + ".tmp";
    {
        // The inner block ends the stream before the rename, which flushes the buffered text into
        // the file first.
        std::ofstream out(temporary, std::ios::trunc);
        out << nlohmann::json{{"sessions", sessions}}.dump();
        if (!out) throw std::runtime_error("cannot write " + temporary);
    }
    // The file holds session keys, so access is narrowed to the owner before it appears under its
    // final name.
    std::filesystem::permissions(temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::rename(temporary, path);
}

// The skew moves both the timestamp check and x-server-ts: with 600000 the gateway runs ten
// minutes ahead, and a client with the right time is told its request is stale.
long long Gateway::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + _skewMs;
}

// An address nobody configured gets the default behaviour rather than an error.
AddressBehaviour Gateway::behaviourOf(const std::string &ip) {
    std::lock_guard lock(_mutex);
    const auto it = _behaviour.find(ip);
    return it == _behaviour.end() ? AddressBehaviour{} : it->second;
}

// Delays are keyed by the path without the prefix: {"/login": 200} gives 200 for "/api/v1/login".
// Other paths get 0.
int Gateway::delayMsOf(const std::string &path) {
    std::lock_guard lock(_mutex);
    const auto delays = _config.find("delayMs");
    if (delays == _config.end() || !delays->is_object() || path.rfind(kPrefix, 0) != 0) return 0;
    return delays->value(path.substr(kPrefix.size()), 0);
}

// Read from the config under the lock on each call, since configure may change it while requests
// are running.
int Gateway::slowMs() {
    std::lock_guard lock(_mutex);
    return _config.value("slowMs", 3000);
}

bool Gateway::chunked() {
    std::lock_guard lock(_mutex);
    return _config.value("chunked", false);
}

// Touches only what the patch names. Keys outside the list below, such as appSecretHex or
// sessionsFile, are ignored. A listed value is replaced whole, not merged, so a patch with one
// "doh" name drops the names set before.
void Gateway::configure(const nlohmann::json &patch) {
    std::lock_guard lock(_mutex);
    if (patch.contains("modes"))
        for (const auto &[ip, b] : patch["modes"].items())
            _behaviour[ip] = {modeFromName(b.value("mode", std::string("ok"))), b.value("code", 0)};
    // Kept in a member that nowMs reads, not in _config, so it is handled apart from the list.
    if (patch.contains("skewMs")) _skewMs = patch["skewMs"].get<long long>();
    for (const char *key : {"slowMs",
                            "chunked",
                            "endpoints",
                            "listVersion",
                            "doh",
                            "subscriptionYaml",
                            "subscriptionUserinfo",
                            "regionData",
                            "answers",
                            "answerQueues",
                            "delayMs",
                            "subscriptionCode",
                            "subscriptionTamper",
                            "configData",
                            "guestMode",
                            "regionAccess",
                            "emailCode",
                            "version",
                            "plans",
                            "walletBalance",
                            "paymentSteps",
                            "orderCreatedAt",
                            "clientReportSample",
                            "manifest",
                            "rescue",
                            "heartbeatReplies",
                            "heartbeatReply",
                            "ackReceipts",
                            "checkinEnabled"})
        if (patch.contains(key)) _config[key] = patch[key];
}

// Returns a copy taken under the lock, so the caller can read it while further requests add
// records.
nlohmann::json Gateway::recorded() {
    std::lock_guard lock(_mutex);
    return _recorded;
}

void Gateway::clearRecorded() {
    std::lock_guard lock(_mutex);
    _recorded = nlohmann::json::array();
}

// The record is built locally and appended once the answer is ready, so records stand in order of
// completion. The lock is taken only at the end because doh, file and gateway lock _mutex
// themselves.
HttpAnswer Gateway::handle(const HttpRequest &request, const std::string &localIp) {
    nlohmann::json record{{"ip", localIp}, {"method", request.method}, {"path", request.path}, {"body", request.body}};
    nlohmann::json headers = nlohmann::json::array();
    for (const auto &[k, v] : request.headers) headers.push_back({k, v});
    record["headers"] = headers;
    HttpAnswer answer;
    // Must come before the general GET case, which would look these two paths up as files.
    if (request.method == "GET" && (request.path == "/resolve" || request.path == "/dns-query")) {
        record["kind"] = "doh";
        record["query"] = request.query;
        answer = doh(request, behaviourOf(localIp).mode);
    } else if (request.method == "GET") {
        record["kind"] = "file";
        answer = file(request.path);
    } else if (request.method == "POST") {
        // The record goes along by reference, so that gateway can add the verdict and the
        // operation name.
        answer = gateway(request, localIp, record);
    } else {
        answer = {404, "text/plain", {}, "not found"};
    }
    std::lock_guard lock(_mutex);
    if (_config.value("chunked", false)) record["chunked"] = true;
    _recorded.push_back(record);
    return answer;
}

// Configured content wins over the disk: the manifest and rescue paths reach the files folder only
// while their config keys are absent.
HttpAnswer Gateway::file(const std::string &path) {
    std::lock_guard lock(_mutex);
    if (path == kManifestPath && _config.contains("manifest")) {
        // A string is served as it stands, which lets a test send a manifest that is not valid
        // JSON; other values are serialised.
        const auto &m = _config["manifest"];
        return {200, "application/json", {}, m.is_string() ? m.get<std::string>() : m.dump()};
    }
    // Sealed anew on each request, so a "rescue" value set through configure takes effect with the
    // next fetch.
    if (path == kRescuePath && _config.contains("rescue"))
        return {200,
                "application/octet-stream",
                {},
                sealRescueBundle(_appSecret, _config.value("rescueHkdfInfo", std::string()),
                                 _config.value("rescueAad", std::string()), _config["rescue"])};
    // A path containing ".." goes straight to the 404, because it could lead out of the files
    // folder.
    if (path.find("..") == std::string::npos && _config.contains("dir")) {
        std::ifstream f(_config["dir"].get<std::string>() + "/files" + path, std::ios::binary);
        if (f) return {200, "application/octet-stream", {}, std::string(std::istreambuf_iterator<char>(f), {})};
    }
    return {404, "text/plain", {}, "not found"};
}

HttpAnswer Gateway::doh(const HttpRequest &request, Mode mode) {
    if (mode == Mode::dohGarbage) return {200, "application/dns-json", {}, "\x01<not a resolver answer>"};
    std::string name;
    std::string query = request.query;
    size_t pos = 0;
    // The last part has no '&', so amp is set to the end and pos moves past it, which ends the
    // loop. "name=a.test&type=A" has 18 characters: pos goes 0, 12, 19. If name appears twice, the
    // later one counts.
    while (pos <= query.size()) {
        size_t amp = query.find('&', pos);
        if (amp == std::string::npos) amp = query.size();
        const std::string part = query.substr(pos, amp - pos);
        if (part.rfind("name=", 0) == 0) name = part.substr(5);
        pos = amp + 1;
    }
    nlohmann::json answer = nlohmann::json::array();
    {
        std::lock_guard lock(_mutex);
        const auto table = _config.value("doh", nlohmann::json::object());
        // A name without an entry still gets Status 0, only with an empty Answer list.
        if (table.contains(name))
            for (const auto &rec : table[name]) {
                // A plain string is short for an address record: type 1 is A, here with a lifetime
                // of 60 seconds.
                if (rec.is_string()) answer.push_back({{"name", name}, {"type", 1}, {"TTL", 60}, {"data", rec}});
                else answer.push_back(rec);  // a raw record (CNAME and the like)
            }
    }
    nlohmann::json body{{"Status", 0}, {"Answer", answer}};
    return {200, "application/dns-json", {}, body.dump()};
}

// Faults in the body are applied before hashing, so a notJson or notObject reply carries a
// matching signature and fails only when it is parsed. The signature faults leave the body intact.
HttpAnswer Gateway::signedAnswer(const std::string &key, const nlohmann::json &envelope, Mode mode) {
    std::string body = envelope.dump();
    if (mode == Mode::notJson) body = "code=0; this is not JSON";
    if (mode == Mode::notObject) body = nlohmann::json::array({envelope}).dump();
    const std::string ts = std::to_string(nowMs());
    const std::string signKey = mode == Mode::badSig ? std::string("not-the-key") : key;
    // Signs the version, the timestamp and the body's hash, one per line. The same ts text goes
    // into x-server-ts, because the receiver needs it to rebuild this input.
    std::string sign = hmacHex(signKey, "1\n" + ts + "\n" + sha256Hex(body));
    if (mode == Mode::upperSig)
        std::transform(sign.begin(), sign.end(), sign.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    HttpAnswer answer{200, "application/json", {{"x-server-ts", ts}}, body};
    if (mode != Mode::noSig) answer.headers.emplace_back("x-sign", sign);
    return answer;
}

// Creates an account, or refreshes the email and guest flag of a known one. A known uid must
// already be in _sessions, as no keys are made for it here.
nlohmann::json Gateway::issueSession(const std::string &email, bool guest, std::optional<long long> known) {
    const long long uid = known ? *known : _nextUid++;
    Session &s = _sessions[uid];
    // A known account keeps its keys: requests it signed before stay valid.
    if (!known) {
        s.hmac = randomBytes(32);
        s.aes = randomBytes(32);
    }
    s.email = email;
    s.guest = guest;
    // Saved before the reply is built, so keys are on disk, if a sessions file is configured, by
    // the time a client can use them.
    saveSessions();
    // Keys travel as base64 here but are stored as hexadecimal in the sessions file. "fresh" is
    // true only for a newly made account.
    nlohmann::json data{
        {"uid", uid}, {"aes_key", b64(s.aes)}, {"hmac_secret", b64(s.hmac)}, {"email", email}, {"fresh", !known}};
    if (_config.contains("endpoints"))
        data["sub_endpoints"] = {{"endpoints", _config["endpoints"]},
                                 {"list_version", _config.value("listVersion", "")}};
    return data;
}

// Draws a new 12-byte iv on each call, since GCM must not use one twice under the same key. The
// iv, tag and aad go into the envelope because opening the text needs them all.
nlohmann::json Gateway::sealSubscription(const std::string &aesKey) {
    const std::string plain = _config.value("subscriptionYaml", std::string(kStandinProfile));
    const std::string aad = _config.value("subscriptionAad", std::string("pelko-sub-v1"));
    const std::string iv = randomBytes(12);
    const Sealed sealed = aesGcmSeal(aesKey, iv, aad, plain);
    nlohmann::json envelope{{"iv", b64(iv)}, {"ct", b64(sealed.ct)}, {"tag", b64(sealed.tag)}, {"aad", aad}};
    // The usage line the test set; null sends none.
    const nlohmann::json userinfo = _config.value("subscriptionUserinfo", nlohmann::json(kDefaultUserinfo));
    // The default applies only when the key is absent, so a configured null gets this far and
    // leaves the field out.
    if (!userinfo.is_null()) envelope["userinfo"] = userinfo;
    return envelope;
}

// Holds the lock from start to end, so operations run one at a time. The checks stop at the first
// failure. Those made through reject give an unsigned 401 and leave their reason as the verdict; a
// stale timestamp and later outcomes are signed with the key that verified the request.
HttpAnswer Gateway::gateway(const HttpRequest &request, const std::string &localIp, nlohmann::json &record) {
    std::lock_guard lock(_mutex);
    // Reads the map directly because behaviourOf would lock _mutex a second time.
    const AddressBehaviour behaviour = _behaviour.count(localIp) ? _behaviour[localIp] : AddressBehaviour{};
    if (behaviour.mode == Mode::decoy) {
        // Comes before the checks, so even a correctly signed request gets the page and runs no
        // operation.
        record["verdict"] = "decoy";
        return {200, "text/html; charset=utf-8", {}, "<html><body>Access denied</body></html>"};
    }
    const auto reject = [&](const std::string &why) {
        record["verdict"] = why;
        return HttpAnswer{401, "application/json", {}, nlohmann::json{{"code", 4001}, {"msg", why}}.dump()};
    };
    if (request.path.rfind(kPrefix, 0) != 0) return reject("bad_path");
    const std::string op = request.path.substr(kPrefix.size());
    const std::string ts = request.header("x-ts"), nonce = request.header("x-nonce"), uidText = request.header("x-uid"),
                      sign = request.header("x-sign");
    if (request.header("x-proto") != "1" || ts.empty() || nonce.empty() || uidText.empty() || sign.empty())
        return reject("missing_headers");
    long long uid = 0;
    try {
        uid = std::stoll(uidText);
    } catch (...) {
        return reject("bad_uid");
    }
    std::string key;
    if (uid == 0) {
        // Uid 0 means no session yet, so the shared app secret signs; other uids need the key
        // issued with their session.
        key = _appSecret;
    } else if (const auto it = _sessions.find(uid); it != _sessions.end()) {
        key = it->second.hmac;
    } else {
        return reject("unknown_uid");
    }
    // Must match the client's text byte for byte, so ts and uidText go in as received rather than
    // as parsed numbers, and the path keeps its prefix.
    const std::string canonical =
        "1\nPOST\n" + request.path + "\n" + ts + "\n" + nonce + "\n" + uidText + "\n" + sha256Hex(request.body);
    if (hmacHex(key, canonical) != sign) return reject("bad_signature");
    long long tsValue = 0;
    try {
        tsValue = std::stoll(ts);
    } catch (...) {
        return reject("bad_ts");
    }
    // Checked after the signature, so the refusal can be signed and the client can verify the
    // x-server-ts that comes with it.
    if (std::llabs(tsValue - nowMs()) > kMaxSkewMs) {
        record["verdict"] = "stale";
        return signedAnswer(key, {{"code", 4006}, {"msg", "timestamp rejected"}, {"data", nullptr}}, behaviour.mode);
    }
    record["verdict"] = "ok";
    // A body that is not a JSON object counts as an empty one, so operation always receives an
    // object.
    nlohmann::json params = nlohmann::json::parse(request.body, nullptr, false);
    if (!params.is_object()) params = nlohmann::json::object();

    nlohmann::json envelope = operation(op, uid, params, request);
    record["op"] = op;
    // Read before a forced code can replace it, so the verdict tells what the operation itself
    // returned.
    if (envelope.value("code", 0) == 4040) record["verdict"] = "unknown_op";
    // The operation has already run and its effects stand; only the reported code and data change.
    // Without regionData the data is null.
    if (behaviour.mode == Mode::code) {
        envelope["code"] = behaviour.code;
        envelope["data"] = _config.value("regionData", nlohmann::json());
    }
    return signedAnswer(key, envelope, behaviour.mode);
}

}  // namespace standin
