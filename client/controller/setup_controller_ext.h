#pragma once

// When the engine is set up again and how: the entry points to the profile
// apply (serial, debounced, after the next frame, full), the set-up itself
// (the final configuration written to "config.yaml" and sent to the engine),
// the debounced live update of the engine settings with its detour through
// the helper service when TUN changes, and the outbound mode.

#include "common/json.h"
#include "enum/enums.h"
#include "manager/start/global_selection.h"
#include "models/clash_config/clash_config.h"
#include "models/state/setup_state.h"

#include <QCoroTask>

class AppController;

namespace SetupControllerExt {

// Whether the current profile's set-up state differs from the one last applied.
QCoro::Task<bool> needSetup(AppController &c);

// Unless `force`, only when needSetup. Runs the apply sequence under the
// proxies busy flag (none when `silence`); a failure becomes a notice.
QCoro::Task<> applyProfile(AppController &c, bool force = false, bool silence = false);
// applyProfile(force) on the serial apply chain; completes when it has run,
// never with an error.
QCoro::Task<> applyProfileSerial(AppController &c);
// 600 ms after the last call: applyProfile, silent, not forced.
void applyProfileDebounce(AppController &c);
// After the next frame: applyProfile, not forced.
void autoApplyProfile(AppController &c);
// Another profile became current: no delays, a forced apply (not awaited),
// fresh log and request rings of 500.
void fullSetup(AppController &c);

// 600 ms after the last change of the live engine settings: updateConfig.
void updateConfigDebounce(AppController &c);
// The live update itself, under safeRun: TUN through _requestAdmin first; a
// restart there has applied everything, else the engine gets updateConfig
// with the TUN state really in force.
QCoro::Task<> updateConfig(AppController &c);

// The new mode in the settings (the engine gets it with the next live
// update), and its transaction at once.
void changeMode(AppController &c, Mode mode);
QCoro::Task<GlobalSyncResult> applyModeChange(AppController &c, Mode mode);

// Writes "config.yaml" for the current profile and sends it to the engine;
// throws the engine's message when it refuses.
QCoro::Task<> _setupConfig(AppController &c);
// The final engine configuration of the state's profile: the engine's reading
// of its file, the gateway's direct rules first, the added rules or the user
// script, the patch. An empty map without a profile id; errors are thrown.
QCoro::Task<Json> getProfile(AppController &c, ClashConfig patch, SetupState state);
// getProfile of that profile; an empty map after a notice on any error.
QCoro::Task<Json> getProfileWithId(AppController &c, qint64 profileId);

// Asks the screens to look the public address up again.
void addCheckIp(AppController &c);
// addCheckIp when there is no address and no look-up running.
void tryCheckIp(AppController &c);

}  // namespace SetupControllerExt
