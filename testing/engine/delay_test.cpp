/*
 * Measures proxies by making a plain HTTP request through them. Both public coroutines first ask
 * the context whether the name is known, then leave the work to exchange(), which dials, sends a
 * GET and reads under a single deadline. The delay test stops at the status line, the probe once
 * enough body has arrived. An empty optional passes up unchanged and means that no reply is to be
 * sent, while failures come back as a phase and an error word.
 */
#include "delay_test.h"

#include "dialer.h"

#include <array>
#include <chrono>

namespace pelko::standin {
namespace {

using ec_t = boost::system::error_code;
using Clock = std::chrono::steady_clock;

struct Url {
    bool tls = false;
    std::string host;
    std::uint16_t port = 80;
    std::string path = "/";
};

std::optional<Url> parseUrl(const std::string &text) {
    Url u;
    std::string rest;
    if (text.rfind("http://", 0) == 0) rest = text.substr(7);
    else if (text.rfind("https://", 0) == 0) u.tls = true, u.port = 443, rest = text.substr(8);
    else return std::nullopt;
    const auto slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) u.path = rest.substr(slash);
    std::string portText;
    // An IPv6 address has colons of its own, so the port is looked for only after the closing
    // bracket.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return std::nullopt;
        u.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return std::nullopt;
            portText = authority.substr(close + 2);
        }
    } else {
        const auto colon = authority.rfind(':');
        u.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    // A colon with nothing after it leaves the default port.
    if (!portText.empty()) {
        try {
            std::size_t used = 0;
            const int p = std::stoi(portText, &used);
            // stoi stops at the first character that is no digit, so "80a" is caught by comparing
            // used with the length. Text without a number, or one too large for int, throws
            // instead.
            if (used != portText.size() || p <= 0 || p > 65535) return std::nullopt;
            u.port = static_cast<std::uint16_t>(p);
        } catch (...) {
            return std::nullopt;
        }
    }
    if (u.host.empty()) return std::nullopt;
    return u;
}

// What one exchange with the test address reached.
struct Exchange {
    bool ok = false;
    std::string phase, err;
    std::int64_t bodyBytes = 0;
    std::int64_t ms = -1;  // to the status line (delay) or to minBytes (probe)
};

// Connects through the proxy and reads the answer until the status line (probe:
// until minBytes of body), all within the guard's deadline.
awaitable<std::optional<Exchange>> exchange(ProxyContext &context, const TestRequest &req, bool probe) {
    Exchange x;
    const auto url = parseUrl(req.testUrl);
    if (!url) {
        x.phase = "http";
        x.err = "bad_url";
        co_return x;
    }
    const auto decision = context.decideFor(req.proxyName);
    // DIRECT goes through no node, so a node's behaviour does not apply to it.
    if (decision.via.node != "DIRECT" && decision.via.behaviour.kind == BehaviourKind::Silent) co_return std::nullopt;

    auto ex = co_await asio::this_coro::executor;
    // The guard is shared because the watchdog's handler can still run after this coroutine has
    // ended.
    auto guard = std::make_shared<OpGuard>();
    asio::steady_timer watchdog(ex, std::chrono::milliseconds(std::max(1, req.timeoutMs)));
    watchdog.async_wait([guard](const ec_t &ec) {
        // Destroying the timer on return also calls the handler, but with an error, so a finished
        // exchange does not expire the guard.
        if (!ec) guard->expire();
    });
    const auto started = Clock::now();
    auto elapsed = [&] {
        // Rounded up to at least 1, so a success in under a millisecond is not reported as 0.
        return std::max<std::int64_t>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    };
    // A stalled node: nothing arrives until the deadline.
    auto stall = [&](const char *phase) -> awaitable<void> {
        // The 24 hours are only a long wait; the guard's expiry cancels the timer and so ends the
        // stall. The callback shares ownership of the timer, which keeps it valid for as long as
        // the guard holds the callback.
        auto t = std::make_shared<asio::steady_timer>(ex, std::chrono::hours(24));
        guard->onExpire([t] { t->cancel(); });
        ec_t ec;
        co_await t->async_wait(asio::redirect_error(asio::use_awaitable, ec));
        x.phase = phase;
        x.err = "timeout";
    };

    auto outcome = co_await dialThrough(decision.via, decision.blocked, url->host, url->port, guard);
    if (outcome.kind == DialOutcome::Kind::Failed) {
        x.phase = outcome.phase;
        x.err = outcome.err;
        co_return x;
    }
    // With Hold there is no answer to wait for, so the time is used up and reported as a timeout
    // in the phase that would have come next.
    if (outcome.kind == DialOutcome::Kind::Hold) {
        co_await stall(url->tls ? "tls" : "http");
        co_return x;
    }
    auto socket = outcome.socket;
    // Without TLS the time to connect is all that can be measured for https. A probe has to count
    // body bytes, so it fails here.
    if (url->tls) {
        if (probe) {
            x.phase = "tls";
            x.err = "tls_unsupported";
        } else {
            x.ok = true;
            x.ms = elapsed();
        }
        co_return x;
    }
    const std::string request =
        "GET " + url->path + " HTTP/1.1\r\nHost: " + url->host + "\r\nUser-Agent: standin\r\nConnection: close\r\n\r\n";
    ec_t ec;
    co_await asio::async_write(*socket, asio::buffer(request), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
        x.phase = "http";
        // The deadline can surface as an ordinary socket error, so the guard is asked first to
        // tell a timeout from a real failure.
        x.err = guard->expired ? "timeout" : "write_failed";
        co_return x;
    }
    std::string head;
    bool headDone = false;
    std::int64_t received = 0;
    std::array<char, 16 * 1024> buf;
    for (;;) {
        std::size_t want = buf.size();
        if (outcome.freezeAfter >= 0) {
            // freezeAfter limits all bytes received, head included, and a negative value means no
            // limit. With a limit of 1000 and 900 received, the next read asks for at most 100
            // bytes, and the pass after it stalls.
            const auto left = outcome.freezeAfter - received;
            if (left <= 0) {
                co_await stall(headDone ? "read" : "http");
                co_return x;
            }
            want = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size())));
        }
        const auto n = co_await socket->async_read_some(asio::buffer(buf.data(), want),
                                                        asio::redirect_error(asio::use_awaitable, ec));
        if (ec) {
            x.phase = headDone ? "read" : "http";
            x.err = guard->expired ? "timeout" : ec == asio::error::eof ? "eof" : "read_failed";
            co_return x;
        }
        received += static_cast<std::int64_t>(n);
        if (!headDone) {
            head.append(buf.data(), n);
            // The line end may come split over two reads, so the search covers all of head. The
            // status code is not looked at: a 404 also counts as an answer.
            if (!probe && head.find("\r\n") != std::string::npos) {
                if (head.rfind("HTTP/", 0) != 0) {
                    x.phase = "http";
                    x.err = "bad_response";
                    co_return x;
                }
                x.ok = true;
                x.ms = elapsed();
                co_return x;
            }
            const auto end = head.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            headDone = true;
            // Body bytes that came with the head count too: a head of 500 bytes with end at 396
            // gives 500 - 396 - 4 = 100.
            x.bodyBytes = static_cast<std::int64_t>(head.size() - end - 4);
        } else {
            x.bodyBytes += static_cast<std::int64_t>(n);
        }
        // With minBytes 0 the probe succeeds as soon as the head is complete. If the server closes
        // before minBytes arrive, the read above fails with "eof" and bodyBytes keeps the count so
        // far.
        if (x.bodyBytes >= req.minBytes) {
            x.ok = true;
            x.ms = elapsed();
            co_return x;
        }
    }
}

}  // namespace

// The request is taken by value so that it lives in the coroutine's frame across suspensions,
// where exchange() refers to it. The context is only referenced and must outlive the test.
awaitable<std::optional<Json>> runDelayTest(ProxyContext &context, TestRequest request) {
    Json out = {{"name", request.proxyName}, {"url", request.testUrl}};
    if (!context.decideFor(request.proxyName).known) {
        out["value"] = -1;
        out["phase"] = "core";
        out["err"] = "proxy_not_found";
        co_return out;
    }
    auto x = co_await exchange(context, request, false);
    // A silent node: the missing value tells the caller to send no reply, unlike a failure, which
    // is reported with value -1.
    if (!x) co_return std::nullopt;
    if (x->ok) {
        out["value"] = x->ms;
    } else {
        out["value"] = -1;
        out["phase"] = x->phase;
        out["err"] = x->err;
    }
    co_return out;
}

awaitable<std::optional<Json>> runDataProbe(ProxyContext &context, TestRequest request) {
    const RouteDecision decision = context.decideFor(request.proxyName);
    if (!decision.known)
        co_return Json{{"ok", false}, {"bytes", -1}, {"ms", -1}, {"phase", "core"}, {"err", "proxy_not_found"}};
    // The reply carries no measurement at all: an empty data text.
    if (decision.via.node != "DIRECT" && decision.via.behaviour.kind == BehaviourKind::NoBytes) co_return Json();
    auto x = co_await exchange(context, request, true);
    if (!x) co_return std::nullopt;
    // On failure bytes still tells how much body arrived, while ms stays -1.
    Json out = {{"ok", x->ok}, {"bytes", x->bodyBytes}, {"ms", x->ms}};
    if (!x->ok) {
        out["phase"] = x->phase;
        out["err"] = x->err;
    }
    co_return out;
}

}  // namespace pelko::standin
