#pragma once

// Every start of the proxy, whatever asked for it: the gate admits it, the
// transaction runs it over the controller's own steps (engine link, profile
// file, profile apply, listeners, mixed port, bookkeeping), and a user's
// press shows in the connect flow. Also the user's start/stop switch.

#include "manager/start/start_gate.h"
#include "manager/start/start_outcome.h"

#include <QCoroTask>
#include <QString>

class AppController;

namespace SafeStartControllerExt {

// One guarded start; a refusal of the gate comes back without running it.
// An error of a step is failedUnexpected; an error of the clean-up passes on.
QCoro::Task<StartOutcome> safeStart(AppController &c, StartTrigger trigger);
// New epoch, pending intent dropped, automatic starts blocked; a running
// start finds itself stale at its next check.
void invalidateStartEpoch(AppController &c, const QString &reason);
// True when the engine link is attached; else restarts the link once.
QCoro::Task<bool> ensureCoreConnectedForStart(AppController &c);
// The current profile's file exists and is not empty; never throws.
[[nodiscard]] bool isProfileFileReady(AppController &c);
// One connection attempt to 127.0.0.1 at `port`, given 400 ms.
QCoro::Task<bool> probePortListening(int port);

}  // namespace SafeStartControllerExt

namespace CommonControllerExt {

// Begins a user-initiated connect flow when none runs, the proxy is stopped,
// no start runs and the client is not exiting.
void captureConnectClick(AppController &c);
// The tray's and hotkeys' toggle: stops when started, else starts.
QCoro::Task<> updateStart(AppController &c);

}  // namespace CommonControllerExt

namespace SetupControllerExt {

// true: a start by the user; false: the proxy stops and any running start
// is superseded.
QCoro::Task<> updateStatus(AppController &c, bool isStart);
// The proxy stops: the running start superseded with `reason`, the connect
// flow idle, the listeners, traffic and run time gone, an address check.
QCoro::Task<> stopProxy(AppController &c, QString reason);

}  // namespace SetupControllerExt
