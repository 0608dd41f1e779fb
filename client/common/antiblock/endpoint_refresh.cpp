/*
 * Asks the gateway for the current endpoint lists and passes the answer to the pool, which checks,
 * installs and stores them.
 */
#include "common/antiblock/endpoint_refresh.h"

#include "common/antiblock/endpoint.h"
#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_request_path.h"
#include "common/detached_task.h"

using namespace Qt::StringLiterals;

QCoro::Task<GwOutcome<bool>> refreshEndpoints(GatewayClient &client) {
    const nlohmann::ordered_json params{{"types", {"sub", "auth", "control"}}};
    auto call = client.requests().call(u"/endpoints"_s, false, params, u"control"_s);
    const auto answer = co_await call;
    if (!answer) co_return answer.error();
    const GwResult &r = answer.value();
    if (r.code != 0 || !r.data || !r.data->is_object()) co_return false;
    // A missing or null "endpoints" stays an empty object, which updateFrom() accepts without
    // changing the table or its version.
    nlohmann::ordered_json endpoints = nlohmann::ordered_json::object();
    if (const auto it = r.data->find("endpoints"); it != r.data->end() && !it->is_null()) endpoints = *it;
    QString listVersion;
    if (const auto it = r.data->find("list_version"); it != r.data->end() && !it->is_null())
        listVersion = jsonText(*it);
    const auto updated = client.pool().updateFrom(endpoints, listVersion);
    if (!updated) co_return updated.error();
    co_return true;
}

// The detached task uses `client` by reference after its waits, so the client must outlive it.
void startRefreshInBackground(GatewayClient &client) { runDetached(refreshEndpoints(client)); }
