#pragma once

// Runs a profile's user script on its configuration, in a process of its own
// (PelkoClientScript) with an address-space limit: a script that builds a
// huge value fails the apply instead of taking the client's memory, and one
// that never ends is stopped at its time limit, process and all. The script
// is evaluated on its own, then its function `main` is called with the
// configuration, which reaches it as data, never as program text; it sees only
// the language's own objects.

#include "common/json.h"
#include "common/result.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

struct ScriptRunner {
    // The runner program.
    QString program;
    std::chrono::milliseconds timeLimit{10'000};
    // The runner's whole address space, its engine included (about 100 MB
    // before the script starts).
    qint64 memoryBytes = qint64(1) << 30;
};

// PelkoClientScript beside the running program.
QString defaultScriptRunnerProgram();

// The object `main` returned, as the new configuration; an error text when
// the script does not evaluate, has no function main, throws, runs past the
// time limit, needs more memory than the limit, or returns anything but an
// object.
QCoro::Task<Result<Json>> evaluateProfileScript(QString script, Json config, ScriptRunner runner);
