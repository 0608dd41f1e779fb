#include "controller/logs_controller_ext.h"

#include "controller/app_controller.h"
#include "providers/state_container.h"

namespace LogsControllerExt {
void addLog(AppController &c, const Log &log) { c.ref().app.appendLogInPlace(log); }
}  // namespace LogsControllerExt
