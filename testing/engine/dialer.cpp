/*
 * Opens one outgoing TCP connection as a coroutine, acting out the behaviour set for the resolved
 * node. Refusals and simulated faults are settled first, then the host is looked up and connected
 * to. Each wait registers a cancel with the guard before it starts and checks the guard's expired
 * flag afterwards, so a missed deadline is reported as "timeout" and not as the error that the
 * cancel causes.
 */
#include "dialer.h"

#include "behaviour.h"

namespace pelko::standin {

awaitable<DialOutcome> dialThrough(const Resolved &via, bool blocked, std::string host, std::uint16_t port,
                                   std::shared_ptr<OpGuard> guard) {
    DialOutcome out;
    out.phase = "dial";
    if (via.node == "REJECT") {
        out.err = "rejected";
        co_return out;
    }
    if (blocked) {
        out.err = "blocked";
        co_return out;
    }
    const bool direct = via.node == "DIRECT";
    const auto b = direct ? Behaviour{} : via.behaviour;
    auto ex = co_await asio::this_coro::executor;
    switch (b.kind) {
    case BehaviourKind::Dead:
        out.err = "connect_failed";
        co_return out;
    case BehaviourKind::Blackhole:
    case BehaviourKind::Silent:
        out.kind = DialOutcome::Kind::Hold;
        co_return out;
    case BehaviourKind::Slow: {
        auto timer = std::make_shared<asio::steady_timer>(ex, std::chrono::milliseconds(b.amount));
        // The callback shares ownership of the timer, so it stays valid to cancel even if the
        // guard fires after this coroutine has finished.
        if (guard) guard->onExpire([timer] { timer->cancel(); });
        boost::system::error_code ec;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
        if (guard && guard->expired) {
            out.err = "timeout";
            co_return out;
        }
        break;
    }
    case BehaviourKind::Frozen:
        out.freezeAfter = b.amount;
        break;
    case BehaviourKind::Ok:
    case BehaviourKind::NoBytes:
        break;
    }

    // Replaces only the name that is looked up. The map is consulted once, so a replacement that
    // is itself a key is not followed further.
    if (const auto hosts = readControl().hosts; hosts.count(host) != 0) host = hosts.at(host);
    boost::system::error_code ec;
    auto resolver = std::make_shared<tcp::resolver>(ex);
    if (guard) guard->onExpire([resolver] { resolver->cancel(); });
    auto endpoints =
        co_await resolver->async_resolve(host, std::to_string(port), asio::redirect_error(asio::use_awaitable, ec));
    // Must come before the ec check: a cancelled lookup also sets ec and would be reported as
    // "dns_failed".
    if (guard && guard->expired) {
        out.err = "timeout";
        co_return out;
    }
    if (ec || endpoints.empty()) {
        out.err = "dns_failed";
        co_return out;
    }
    auto socket = std::make_shared<tcp::socket>(ex);
    if (guard)
        guard->onExpire([socket] {
            boost::system::error_code ignored;
            socket->close(ignored);
        });
    co_await asio::async_connect(*socket, endpoints, asio::redirect_error(asio::use_awaitable, ec));
    if (guard && guard->expired) {
        out.err = "timeout";
        co_return out;
    }
    if (ec) {
        out.err = "connect_failed";
        co_return out;
    }
    out.kind = DialOutcome::Kind::Connected;
    out.socket = std::move(socket);
    co_return out;
}

}  // namespace pelko::standin
