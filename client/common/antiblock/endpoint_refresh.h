#pragma once

#include "common/antiblock/gw_error.h"

#include <qcoro/qcorotask.h>

class GatewayClient;

// Fetches the operator's current endpoint list ("/endpoints", signed with the
// app secret) and installs it. True when the answer was usable (an empty list
// leaves the table as it is), false for a non-zero code or data that is not an
// object; request and table errors pass on.
QCoro::Task<GwOutcome<bool>> refreshEndpoints(GatewayClient &client);
// Starts a refresh without waiting for it; its result and errors are dropped.
void startRefreshInBackground(GatewayClient &client);
