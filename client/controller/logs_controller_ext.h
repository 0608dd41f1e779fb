#pragma once

#include "models/log.h"

class AppController;

namespace LogsControllerExt {
// Appended to the ring in place: the log screen sees it with the ring's next change.
void addLog(AppController &c, const Log &log);
}  // namespace LogsControllerExt
