#pragma once

// Runs a profile's user script on its configuration. The script is evaluated
// on its own, then its function `main` is called with the configuration, which
// reaches the script as data (JSON.parse of the configuration's text), never
// as program text. The script sees only the language's own objects. It runs in
// a worker with its own engine and is interrupted once `limit` has passed, so
// a script that never ends fails the apply instead of holding the client.

#include "common/json.h"
#include "models/result.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

// The object `main` returned, as the new configuration; an error text when
// the script does not evaluate, has no function main, throws, runs past the
// limit, or returns anything but an object.
QCoro::Task<Result<Json>> evaluateProfileScript(QString script, Json config, std::chrono::milliseconds limit);
