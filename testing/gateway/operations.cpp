// The stand-in gateway's operations, written from the server's side: what each
// path accepts and the data it answers with. Tests replace any answer through
// the admin key "answers" ({"/usage": {"code": ..., "msg": ..., "data": ...}}),
// or answer a path from a queue first ("answerQueues": {"/orders": [...]}, one
// answer per call, the path's usual answer once the queue is empty).
#include "gateway_ops.h"

#include <algorithm>
#include <chrono>

namespace standin {

using json = nlohmann::json;

// The extern declaration in the header gives this const array external linkage. The groups and the
// last rule refer to entries by name, so renaming a proxy means changing both groups as well.
const char kStandinProfile[] =
    "mixed-port: 7890\n"
    "mode: rule\n"
    "log-level: info\n"
    "proxies:\n"
    "  - {name: \"香港 01\", type: ss, server: 127.0.0.1, port: 8388, cipher: aes-128-gcm, password: standin}\n"
    "  - {name: \"JP 02\", type: vmess, server: 127.0.0.1, port: 10086, uuid: 0b1c2d3e-0000-4000-8000-000000000001, "
    "alterId: 0, cipher: auto, x-standin: \"slow:200\"}\n"
    "proxy-groups:\n"
    "  - {name: \"Proxy\", type: select, proxies: [\"香港 01\", \"JP 02\"]}\n"
    "  - {name: \"Auto\", type: url-test, proxies: [\"香港 01\", \"JP 02\"], url: \"http://127.0.0.1/generate_204\", "
    "interval: 300}\n"
    "rules:\n"
    "  - DOMAIN-SUFFIX,local,DIRECT\n"
    "  - MATCH,Proxy\n";

namespace {

// Code 0 marks success; the payload is moved into the envelope.
json ok(json data) { return {{"code", 0}, {"msg", "ok"}, {"data", std::move(data)}}; }
// A refusal is told by its non-zero code and carries null data; the HTTP status is not decided
// here.
json refuse(int code, const std::string &msg) { return {{"code", code}, {"msg", msg}, {"data", nullptr}}; }

long long wallSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// A missing key and a value of another type both read as an empty string, so callers test only the
// text: an "email" sent as the number 5 counts as no e-mail.
std::string text(const json &params, const char *key) {
    const auto it = params.find(key);
    return it != params.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The key for devices, orders and reward claims. Sessions with the same e-mail share these, while
// guest 1000 has the key "uid:1000" to itself.
std::string accountKey(long long uid, const std::string &email) {
    return email.empty() ? "uid:" + std::to_string(uid) : email;
}

}  // namespace

// Ties the caller's install id to its session, then updates or adds the device in the account's
// list. Callers run issueSession first: the uid comes from its answer, and the session's e-mail
// decides which list is used.
void Gateway::rememberDevice(long long uid, const json &params, const HttpRequest &request) {
    auto &s = _sessions[uid];
    s.installId = request.header("x-install-id");
    auto &list = _devices[accountKey(uid, s.email)];
    for (auto &d : list)
        if (d.installId == s.installId) {
            // A device already listed gets a new time and name but keeps the platform it was first
            // seen with.
            d.lastSeenAt = wallSeconds();
            d.name = text(params, "device_name");
            return;
        }
    list.push_back({s.installId, text(params, "device_name"), text(params, "platform"), wallSeconds()});
}

namespace {

// "$context" becomes the heartbeat's scheduler context, "$now", "$now+N" and
// "$now-N" the server's time in seconds moved by N, anywhere in the value.
json filledIn(const json &value, const json &beat, long long now) {
    // Works on a copy and recurses into the values; the keys of an object are left alone.
    if (value.is_object() || value.is_array()) {
        json out = value;
        for (auto &item : out) item = filledIn(item, beat, now);
        return out;
    }
    if (!value.is_string()) return value;
    const std::string text = value.get<std::string>();
    if (text == "$context") return beat.value("scheduler_context", std::string());
    // rfind with position 0 tests the prefix only. Past this line and the next, the text has at
    // least five characters, so index 4 below exists.
    if (text.rfind("$now", 0) != 0) return value;
    if (text == "$now") return now;
    try {
        // In "$now+60" index 4 is the sign and the rest, from index 5, is "60", giving now + 60;
        // "$now-30" gives now - 30.
        const long long shift = std::stoll(text.substr(5));
        return text[4] == '-' ? now - shift : now + shift;
    } catch (...) {
        // Text such as "$nowhere" or "$now+" has no number after the fifth character; stoll throws
        // and the text is passed on unchanged.
        return value;
    }
}

}  // namespace

json Gateway::heartbeatReply(const json &beat) {
    // Read once, so "server_time" and every "$now" in the script agree within one answer.
    const long long now = wallSeconds();
    json data{{"accepted", true}, {"server_time", now}};
    json script;
    if (auto queued = _config.find("heartbeatReplies");
        queued != _config.end() && queued->is_array() && !queued->empty()) {
        // Copied before the erase, which destroys the entry. The queue lives in the config itself,
        // so a used reply stays used for later heartbeats.
        script = queued->front();
        queued->erase(queued->begin());
    } else if (_config.contains("heartbeatReply")) {
        script = _config["heartbeatReply"];
    }
    // Scripted keys overwrite the defaults, so a script can set "accepted" to false. A queued
    // entry that is not an object is used up and changes nothing.
    if (script.is_object())
        for (const auto &[key, value] : script.items()) data[key] = filledIn(value, beat, now);
    if (_config.value("ackReceipts", false)) {
        // Added after the script, so it replaces a scripted "scheduler_receipt_acks". A heartbeat
        // without receipts gets an empty list.
        json acks = json::array();
        if (auto sent = beat.find("scheduler_receipts"); sent != beat.end() && sent->is_array())
            for (const auto &r : *sent)
                if (r.is_object() && r.contains("event_id")) acks.push_back(r["event_id"]);
        data["scheduler_receipt_acks"] = acks;
    }
    return data;
}

// Looks for a queued answer, then a fixed one, then the built-in operations. Scripted answers come
// before login checks and side effects: a scripted "/guest" creates no session, and a scripted
// "/usage" answers without a login.
json Gateway::operation(const std::string &op, long long uid, const json &params, const HttpRequest &request) {
    if (auto queues = _config.find("answerQueues"); queues != _config.end() && queues->is_object())
        if (auto queue = queues->find(op); queue != queues->end() && queue->is_array() && !queue->empty()) {
            // The copy has to be taken before the erase. Fields left out default to code 0, an
            // empty message and null data, so an entry of {} is a plain success.
            const json a = queue->front();
            queue->erase(queue->begin());
            return {{"code", a.value("code", 0)}, {"msg", a.value("msg", "")}, {"data", a.value("data", json())}};
        }
    // Unlike a queue, this answer is repeated on every call for as long as it stays in the config.
    if (const auto answers = _config.value("answers", json::object()); answers.contains(op)) {
        json a = answers[op];
        return {{"code", a.value("code", 0)}, {"msg", a.value("msg", "")}, {"data", a.value("data", json())}};
    }
    if (op == "/ping") return ok({{"pong", true}, {"uid", uid}});
    // Tells an operation the helper answered, refusals included, from one it does not know; the
    // JSON it returns cannot show that.
    bool handled = false;
    json answer = accountOperation(op, uid, params, request, handled);
    if (handled) return answer;
    answer = shopOperation(op, uid, params, handled);
    if (handled) return answer;
    if (op == "/endpoints")
        return ok({{"endpoints", _config.value("endpoints", json::object())},
                   {"list_version", _config.value("listVersion", "")}});
    if (op == "/config") {
        // Replaces the data as a whole; the separate keys below are then not looked at.
        if (_config.contains("configData")) return ok(_config["configData"]);
        json data{{"schema_version", 2}, {"guest_mode", _config.value("guestMode", true)}};
        // Without the setting the key is left out, not sent as null.
        if (_config.contains("regionAccess")) data["region_access"] = _config["regionAccess"];
        data["checkin_enabled"] = _config.value("checkinEnabled", true);
        return ok(data);
    }
    if (op == "/heartbeat") {
        // Any JSON object is a heartbeat; what it carries is the client's business.
        const json beat = json::parse(request.body, nullptr, false);
        // The raw body is parsed here instead of using params. A body that is not JSON becomes a
        // discarded value, which is no object either.
        if (!beat.is_object()) return refuse(4220, "heartbeat is not an object");
        return ok(heartbeatReply(beat));
    }
    if (op == "/client/events") {
        // The contains test has to come first: operator[] on a const object requires the key to
        // exist.
        if (!params.contains("events") || !params["events"].is_array()) return refuse(4220, "events missing");
        // Takes every event it was sent and acknowledges each by its id.
        json acked = json::array();
        // Events without an id are counted but not acknowledged: three events, one lacking its id,
        // give "accepted" 3 and two entries in "acked".
        for (const auto &e : params["events"])
            if (e.is_object() && e.contains("event_id")) acked.push_back(e["event_id"]);
        json data{{"accepted", params["events"].size()}, {"acked", acked}};
        if (_config.contains("clientReportSample")) data["sample"] = _config["clientReportSample"];
        return ok(data);
    }
    if (op == "/client/crash") {
        if (!params.contains("kind")) return refuse(4220, "crash kind missing");
        return ok({{"accepted", true}});
    }
    if (op == "/version") {
        // The null default sends a missing version code down the same path as one of the wrong
        // type; "2080" sent as a string is refused too.
        if (text(params, "platform") != "windows" || !params.value("version_code", json()).is_number_integer())
            return refuse(4220, "bad version request");
        return ok(_config.value("version", json{{"latest_code", 2080}, {"force", false}, {"notes", "fixes"}}));
    }
    if (op == "/subscribe") {
        // Has to precede the session lookup below, which would otherwise create an empty session
        // for uid 0.
        if (uid == 0) return refuse(4001, "login required");
        // Lets a test force a refusal: a configured 4004 is answered as "no active plan", other
        // non-zero codes with the general message.
        if (const int code = _config.value("subscriptionCode", 0); code != 0)
            return refuse(code, code == 4004 ? "no active plan" : "subscription error");
        // Sealed with the key of the calling session, so two sessions of one account get
        // differently keyed data.
        json sealed = sealSubscription(_sessions[uid].aes);
        if (_config.value("subscriptionTamper", false)) {
            std::string tag = sealed["tag"];
            // An 'A' becomes 'B' and anything else becomes 'A', so the tag keeps its length but
            // always differs from the real one.
            tag[0] = tag[0] == 'A' ? 'B' : 'A';
            sealed["tag"] = tag;
        }
        return ok(sealed);
    }
    return refuse(4040, "unknown operation");
}

json Gateway::accountOperation(const std::string &op, long long uid, const json &params, const HttpRequest &request,
                               bool &handled) {
    // Assumed handled, so each early return counts as an answer. Only the two exits that reset it
    // pass the operation on to the shop and general operations.
    handled = true;
    const std::string emailCode = _config.value("emailCode", std::string("246810"));
    if (op == "/guest") {
        // A computer that asks again (a client renews its guest session so)
        // is the guest it already is; only another computer is a new guest.
        const std::string install = request.header("x-install-id");
        std::optional<long long> known;
        // An empty install id matches nobody and so yields a new guest. The loop does not stop at
        // a match: with several, the highest uid wins, as the map is ordered by uid. A guest bound
        // to an e-mail is no longer found here.
        for (const auto &[id, s] : _sessions)
            if (s.guest && !install.empty() && s.installId == install) known = id;
        json data = issueSession("", true, known);
        rememberDevice(data["uid"], params, request);
        // Saved after rememberDevice, which puts the install id on the session; the lookup above
        // needs that id to recognise the guest.
        saveSessions();
        return ok(data);
    }
    if (op == "/login") {
        bool found = false;
        for (const auto &u : _config.value("users", json::array()))
            found = found ||
                    (u.value("email", "") == text(params, "email") && u.value("passwd", "") == text(params, "passwd"));
        // An unknown e-mail and a wrong password get the same answer.
        if (!found) return refuse(4010, "wrong e-mail or password");
        // No known uid is passed, unlike for a returning guest. Devices, orders and claims still
        // carry over between sign-ins, because they are kept by e-mail.
        json data = issueSession(text(params, "email"), false);
        rememberDevice(data["uid"], params, request);
        return ok(data);
    }
    if (op == "/send-email-code") {
        if (text(params, "email").find('@') == std::string::npos) return refuse(4220, "bad e-mail");
        // Asking again overwrites the earlier entry. The code comes from the config, so a test
        // knows it without receiving mail.
        _emailCodes[text(params, "email")] = emailCode;
        return ok({{"sent", true}});
    }
    if (op == "/register") {
        const std::string email = text(params, "email");
        // The empty test matters: operator[] creates an empty entry for an e-mail that never asked
        // for a code, and a request without "email_code" would then match it.
        if (_emailCodes[email].empty() || _emailCodes[email] != text(params, "email_code"))
            return refuse(4012, "wrong e-mail code");
        for (const auto &u : _config.value("users", json::array()))
            if (u.value("email", "") == email) return refuse(4011, "e-mail already registered");
        // Added to the configured users, where "/login" and the check above look. If the config
        // has no "users", push_back turns the new null value into an array.
        _config["users"].push_back({{"email", email}, {"passwd", text(params, "passwd")}});
        json data = issueSession(email, false);
        rememberDevice(data["uid"], params, request);
        return ok(data);
    }
    if (uid == 0) {
        // Has to name every operation handled further down. One added below but not here would be
        // answered to a caller without a session as unknown (4040), not as needing a login (4001).
        static const std::vector<std::string> sessionOps{"/guest/bind",
                                                         "/usage",
                                                         "/devices",
                                                         "/devices/revoke",
                                                         "/traffic/reset-status",
                                                         "/traffic/reset-request",
                                                         "/checkin/status",
                                                         "/checkin/do"};
        for (const auto &s : sessionOps)
            if (op == s) return refuse(4001, "login required");
        // Not refused yet: operations such as "/ping" and "/version" work without a session, and
        // the shop does its own login check.
        handled = false;
        return {};
    }
    auto &session = _sessions[uid];
    if (op == "/guest/bind") {
        if (!session.guest) return refuse(4013, "not a guest account");
        const std::string email = text(params, "email");
        if (_emailCodes[email].empty() || _emailCodes[email] != text(params, "email_code"))
            return refuse(4012, "wrong e-mail code");
        // The account key changes from "uid:1000" to the e-mail, so the device list is copied,
        // removed under the old key and stored under the new one. The uid stays the same.
        auto devices = _devices[accountKey(uid, "")];
        _devices.erase(accountKey(uid, ""));
        session.email = email;
        session.guest = false;
        _devices[email] = devices;
        // From here on "/login" accepts this e-mail and password.
        _config["users"].push_back({{"email", email}, {"passwd", text(params, "passwd")}});
        return ok({{"uid", uid}});
    }
    if (op == "/usage") {
        // In bytes: total 10737418240, up 1048576, down 5242880, which makes used 6291456 and
        // remaining 10731126784. The LL is needed because 10 << 30 does not fit a 32-bit int.
        const long long total = 10LL << 30, up = 1 << 20, down = 5 << 20;
        return ok({{"upload", up},
                   {"download", down},
                   {"used", up + down},
                   {"total", total},
                   {"remaining", total - up - down},
                   {"unlimited", false},
                   {"updated_at", wallSeconds()},
                   {"expired_at", wallSeconds() + 30 * 86400}});
    }
    if (op == "/devices") {
        json list = json::array();
        for (const auto &d : _devices[accountKey(uid, session.email)])
            list.push_back({{"install_id", d.installId},
                            {"device_name", d.name},
                            {"platform", d.platform},
                            {"last_seen_at", d.lastSeenAt},
                            {"ip", "127.0.0.1"},
                            {"geo", "ZZ"},
                            {"current", d.installId == request.header("x-install-id")}});
        return ok({{"devices", list}});
    }
    if (op == "/devices/revoke") {
        // A reference, so the erase below changes the stored list; returning right after it avoids
        // using the iterator the erase made invalid.
        auto &list = _devices[accountKey(uid, session.email)];
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->installId == text(params, "install_id")) {
                list.erase(it);
                return ok(nullptr);
            }
        return refuse(4041, "no such device");
    }
    if (op == "/traffic/reset-status")
        return ok({{"status", session.resetStatus}, {"review_note", ""}, {"reason", ""}, {"cooldown", 0}});
    if (op == "/traffic/reset-request") {
        // Goes from "can_request" to "pending" once; none of these operations moves it back, so a
        // second request gets 4090. The state belongs to the session, not to the account.
        if (session.resetStatus != "can_request") return refuse(4090, "a request is already pending");
        session.resetStatus = "pending";
        return ok({{"status", "pending"}});
    }
    if (op == "/checkin/status" || op == "/checkin/do") {
        // A reward of 100 MiB a day, a streak of 3 before today, no period cap.
        constexpr long long kReward = 100LL << 20;
        const std::string account = accountKey(uid, session.email);
        // Evaluated anew on each call, so "/checkin/do" reports the state after its insert: the
        // streak goes from 3 to 4, the granted bytes from 0 to 104857600 and the next reward from
        // 104857600 to 0.
        const auto status = [this, &account] {
            const bool done = _checkedIn.count(account) > 0;
            return json{{"enabled", true},
                        {"checked_in_today", done},
                        {"streak", done ? 4 : 3},
                        {"period", "month"},
                        {"period_granted_bytes", done ? kReward : 0},
                        {"period_cap_bytes", 0},
                        {"next_reward_bytes", done ? 0 : kReward},
                        {"reward_bytes", done ? kReward : 0}};
        };
        if (op == "/checkin/status") return ok(status());
        // Built by hand because refuse would send null data; this refusal carries the current
        // status along.
        if (_checkedIn.count(account) > 0)
            return {{"code", 4202}, {"msg", "already checked in today"}, {"data", status()}};
        _checkedIn.insert(account);
        return ok(status());
    }
    handled = false;
    return {};
}

json Gateway::shopOperation(const std::string &op, long long uid, const json &params, bool &handled) {
    // Every name here needs its own branch below, except "/order/cancel", which is what remains at
    // the end. A name added without a branch would be treated as a cancellation.
    static const std::vector<std::string> shopOps{"/plans",          "/wallet",       "/orders",
                                                  "/payments",       "/order/create", "/coupon/check",
                                                  "/order/checkout", "/order/check",  "/order/cancel"};
    handled = std::find(shopOps.begin(), shopOps.end(), op) != shopOps.end();
    if (!handled) return {};
    if (uid == 0) return refuse(4001, "login required");
    const std::string account = accountKey(uid, _sessions[uid].email);
    // Prices are in cents, as checkout returns them in "amount_cents": 990 is 9.90 USD. A plan is
    // sold for just those periods whose price key it has.
    const json plans = _config.value("plans", json::array({{{"id", 1},
                                                            {"name", "Basic"},
                                                            {"content", "<p>Fast <b>and</b> safe</p>"},
                                                            {"transfer_enable", 100},
                                                            {"month_price", 990},
                                                            {"year_price", 9900}},
                                                           {{"id", 2},
                                                            {"name", "Family"},
                                                            {"name_i18n", {{"zh_CN", "家庭"}}},
                                                            {"transfer_enable", 500},
                                                            {"month_price", 1990},
                                                            {"quarter_price", 5490},
                                                            {"year_price", 19900}}}));
    // Searches only the caller's account, so another account's trade number counts as unknown. The
    // pointer goes into the vector and holds until an order is added, which the operations using
    // it do not do.
    const auto findOrder = [&](const std::string &tradeNo) -> Order * {
        for (auto &o : _orders[account])
            if (o.tradeNo == tradeNo) return &o;
        return nullptr;
    };
    if (op == "/plans") return ok(plans);
    if (op == "/wallet") return ok({{"balance_cents", _config.value("walletBalance", 500)}, {"currency", "USD"}});
    if (op == "/orders") {
        json list = json::array();
        for (const auto &o : _orders[account])
            list.push_back({{"trade_no", o.tradeNo},
                            {"status", o.status},
                            {"plan", o.plan},
                            {"period", o.period},
                            {"total_amount", o.amount},
                            {"created_at", o.createdAt}});
        return ok(list);
    }
    if (op == "/payments") {
        json methods = json::array({{{"id", 1}, {"name", "Alipay"}}, {{"id", 2}, {"name", "Card"}}});
        // Offered only to a client that announces "wallet_v1" in its request.
        if (params.value("wallet_v1", false)) methods.push_back({{"id", 2099000000}, {"name", "Wallet"}});
        return ok(methods);
    }
    if (op == "/order/create") {
        const json planId = params.value("plan_id", json());
        if (!planId.is_number_integer()) return refuse(4220, "plan_id missing");
        const std::string period = text(params, "period");
        // Points into the local plans value, which outlives its use. A plan without an id counts
        // as -1.
        const json *plan = nullptr;
        for (const auto &p : plans)
            if (p.value("id", -1LL) == planId.get<long long>()) plan = &p;
        if (!plan) return refuse(4042, "no such plan");
        // The period is the name of a price key: "month_price" fits plan 1 of the defaults,
        // "quarter_price" does not and gets 4221. The integer test keeps out other keys, such as
        // "name".
        if (!plan->contains(period) || !(*plan)[period].is_number_integer()) return refuse(4221, "period not sold");
        // An account may have one open order at a time; cancelled (2) and completed (3) ones do
        // not stand in the way.
        for (const auto &o : _orders[account])
            if (o.status == 0 || o.status == 1) return refuse(4093, "an open order exists");
        long long price = (*plan)[period].get<long long>();
        // Multiplied before dividing to stay in whole cents: 990 becomes 8910 / 10 = 891, and
        // fractions are dropped. Another coupon code is not refused here; the full price stays.
        if (text(params, "coupon_code") == "SAVE10") price = price * 9 / 10;
        Order o;
        // One counter serves all accounts, so the numbers T1, T2 and so on never repeat within a
        // run.
        o.tradeNo = "T" + std::to_string(_nextOrder++);
        // The order keeps its own copy of the names, so a later change to the configured plans
        // does not alter it.
        o.plan = {{"name", plan->value("name", "")}};
        if (plan->contains("name_i18n")) o.plan["name_i18n"] = (*plan)["name_i18n"];
        o.period = period;
        o.amount = price;
        // A configured time lets a test have an order that is already old when created.
        o.createdAt = _config.value("orderCreatedAt", wallSeconds());
        _orders[account].push_back(o);
        return ok({{"trade_no", o.tradeNo}});
    }
    if (op == "/coupon/check") {
        if (!params.value("plan_id", json()).is_number_integer()) return refuse(4220, "plan_id missing");
        if (text(params, "code") != "SAVE10") return refuse(4060, "invalid coupon");
        // The 10 percent has to match the 9 / 10 that "/order/create" applies for the same code.
        return ok({{"code", "SAVE10"}, {"type", "percent"}, {"value", 10}});
    }
    // The remaining operations all work on an existing order, so an unknown trade number is
    // refused before their own checks.
    Order *order = findOrder(text(params, "trade_no"));
    if (!order) return refuse(4043, "no such order");
    if (op == "/order/checkout") {
        if (!params.value("method", json()).is_number_integer()) return refuse(4220, "method missing");
        // Checkout leaves the status at 0, so it can be repeated until the order is paid or
        // cancelled.
        if (order->status != 0) return refuse(4092, "order is not open");
        order->checkedOut = true;
        return ok({{"url", "https://pay.standin.test/order/" + order->tradeNo},
                   {"state", "pending"},
                   {"amount_cents", order->amount},
                   {"currency", "USD"}});
    }
    if (op == "/order/check") {
        const json steps = _config.value("paymentSteps", json::array());
        // With steps "pending", "paid", "delivered", the first check after checkout reports
        // pending with status 0, the second paid with status 3, the third delivered. Later checks
        // repeat the last state. Before checkout, or once cancelled, no step is taken.
        if (order->checkedOut && order->status != 2 && order->paymentStep < steps.size()) {
            order->paymentState = steps[order->paymentStep++].get<std::string>();
            // "paid" completes the order just as "delivered" does.
            if (order->paymentState == "paid" || order->paymentState == "delivered") order->status = 3;
        }
        return ok({{"status", order->status}, {"payment_state", order->paymentState}});
    }
    // "/order/cancel"
    if (order->status != 0) return refuse(4092, "order cannot be cancelled");
    // Frees the account for a new order and stops "/order/check" from taking further payment
    // steps.
    order->status = 2;
    order->paymentState = "canceled";
    return ok(nullptr);
}

}  // namespace standin
