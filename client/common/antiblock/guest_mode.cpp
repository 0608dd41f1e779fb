// Whether the operator offers the guest trial, from "/config" or the last answer kept.
#include "common/antiblock/config_fetch.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gw_codes.h"
#include "platform/preferences_store.h"

using namespace Qt::StringLiterals;

// The answer counts only when the fetch succeeded with code ok and "guest_mode" is a boolean;
// anything else falls through to the kept value.
QCoro::Task<bool> GatewayClient::fetchGuestMode() {
    const QString key = u"gw_guest_mode"_s;
    auto fetch = _config->fetch();
    const auto answer = co_await fetch;
    if (answer && answer.value().code == GwCode::ok && answer.value().data && answer.value().data->is_object()) {
        const auto &data = *answer.value().data;
        if (const auto it = data.find("guest_mode"); it != data.end() && it->is_boolean()) {
            // The result of the write is discarded, so a failed store does not change what is
            // returned.
            const bool mode = it->get<bool>();
            (void)_prefs.setBool(key, mode);
            co_return mode;
        }
    }
    // With nothing kept either, the trial counts as not offered.
    co_return _prefs.getBool(key).value_or(false);
}
