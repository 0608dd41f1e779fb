/*
 * Passes the recovery page's requests on to the shared antiblock functions, using the gateway
 * parts held here.
 */
#include "views/rescue_import/rescue_backend.h"

#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_parts.h"
#include "common/antiblock/rescue_bundle.h"

QCoro::Task<bool> GatewayRescueBackend::importCode(QString code) { return importRescue(_parts, std::move(code)); }

// The leading :: picks the free function; without it the name would find this method, which takes
// no argument.
QCoro::Task<bool> GatewayRescueBackend::autoRescue() { return ::autoRescue(_parts); }

QString GatewayRescueBackend::listVersion() const { return _parts.pool.listVersion(); }
