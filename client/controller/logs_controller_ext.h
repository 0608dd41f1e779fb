#pragma once

#include "common/log.h"

#include <QCoroTask>

class AppController;
class FilePicker;

namespace LogsControllerExt {
// Appended to the ring in place: the log screen sees it with the ring's next change.
void addLog(AppController &c, const Log &log);

// Saves the log list as text where the user chooses; true when a destination
// was chosen. The scratch file is gone afterwards either way; failures are thrown.
QCoro::Task<bool> exportLogs(AppController &c, FilePicker &picker);
}  // namespace LogsControllerExt
