#pragma once

// One line from the engine as the link reads it: the reply or event, and for a
// reply whose record is large, that record, read where the line is parsed. A
// long line is parsed in a worker, so its record is made there as well and the
// UI thread only moves it.

#include "models/core/action.h"
#include "models/core/proxies_data.h"
#include "common/result.h"

#include <QByteArrayView>

#include <optional>

struct EngineReply {
    ActionResult result;
    // A getProxies reply whose data is an object: its record, or why it does
    // not read. The data is moved into it and left an empty object.
    std::optional<Result<ProxiesReply>> proxies;
};

// The line's reply or event; the error is the line's log text.
[[nodiscard]] Result<EngineReply> readEngineLine(QByteArrayView text);
