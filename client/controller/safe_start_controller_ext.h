#pragma once

// The profile apply that a start of the proxy runs, with the stage it failed
// at, on the serial apply chain; and the pending wish to connect that the
// start-up records and a landing profile consumes.

#include "manager/start/profile_apply.h"
#include "manager/start/start_gate.h"

#include <QCoroTask>
#include <QString>

class AppController;

namespace SafeStartControllerExt {

// Never throws: a failure comes back with the stage that was running.
QCoro::Task<ProfileApplyResult> applyProfileChecked(AppController &c);
// applyProfileChecked after the previous serial apply; an error becomes a
// failure at stage setupConfig, and the chain goes on in any case.
QCoro::Task<ProfileApplyResult> applyProfileCheckedSerial(AppController &c);

void noteAutoConnectIntent(AppController &c, const QString &reason);
void cancelAutoConnectIntent(AppController &c, const QString &reason);
[[nodiscard]] bool hasPendingAutoConnect(const AppController &c);
// A start the client makes by itself (boot, network, a pending intent): the
// controller's `safeStart` hook where one is given, else the guarded start.
QCoro::Task<> startAutomatically(AppController &c, StartTrigger trigger);
// Only with an intent pending and the client not exiting: cancelled when
// already connected or auto-run is off, else a start with autoRunPending.
QCoro::Task<> consumePendingAutoConnect(AppController &c, QString reason);

}  // namespace SafeStartControllerExt
