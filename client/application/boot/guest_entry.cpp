/*
 * Provisions a guest account when guest mode is offered, and tells when a stored guest session is
 * over. tryEnter() asks for the offer and then for the account; an exception on the way leads to
 * the repair and one more try. The freshness of the account is left in _fresh for takeFresh().
 */
#include "application/boot/guest_entry.h"

#include "application/boot/boot_self_heal.h"
#include "controller/boot_account.h"
#include "common/caught.h"
#include "common/common_print.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

void guestLog(const QString &line) { CommonPrint::instance().log(line); }

}  // namespace

QCoro::Task<bool> GuestEntry::tryEnter() {
    // Used for the try after the repair. The closure is a local of this coroutine and so outlives
    // the task that uses its captures.
    BootSession &a = _session;
    // One try: none when guest mode is not offered, else whether it worked.
    const auto provision = [this, &a]() -> QCoro::Task<std::optional<bool>> {
        const bool offered = co_await a.fetchGuestMode();
        if (!offered) co_return std::nullopt;
        const Json answer = co_await a.guest();
        const bool success = answer.value("success", false);
        _fresh = success && answer.value("fresh", false);
        co_return success ? std::optional(true) : std::optional(false);
    };
    try {
        const bool offered = co_await a.fetchGuestMode();
        if (!offered) co_return false;
        const Json answer = co_await a.guest();
        const bool success = answer.value("success", false);
        // Freshness counts only together with success, so a failed answer resets it.
        _fresh = success && answer.value("fresh", false);
        if (success)
            guestLog(u"guest mode: silent provision ok uid="_s +
                     QString::fromStdString(answer.value("uid", Json()).dump()) + u" fresh="_s +
                     (_fresh ? u"true"_s : u"false"_s));
        else
            guestLog(u"guest mode: provision failed "_s +
                     QString::fromStdString(answer.value("message", std::string())));
        // An answer ends the entry here even when it is a refusal; only an exception goes on to
        // the repair.
        co_return success;
    } catch (...) {
        logCaught(u"guest mode: provision exception"_s);
    }
    const bool healed = co_await _selfHeal.run();
    if (!healed) co_return false;
    try {
        const std::optional<bool> again = co_await provision();
        // Guest mode not being offered is no failed try, so it ends without the retry's log line.
        if (!again) co_return false;
        guestLog(u"guest mode: provision retry after rescue → "_s + (*again ? u"ok"_s : u"failed"_s));
        co_return *again;
    } catch (...) {
        logCaught(u"guest mode: retry after rescue failed"_s);
    }
    co_return false;
}

QCoro::Task<bool> GuestEntry::sessionShouldEnd() {
    BootSession &a = _session;
    try {
        if (!a.isGuestSession()) co_return false;
        const bool offered = co_await a.fetchGuestMode();
        co_return !offered;
    } catch (...) {
        // A check that fails proves nothing about the offer, so the answer is false and the
        // session stays.
        logCaught(u"guest session check"_s, LogLevel::info);
    }
    co_return false;
}
