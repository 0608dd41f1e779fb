#pragma once

// The log list as the text the user saves when exporting logs.

#include "common/task/worker.h"
#include "common/log.h"
#include "common/result.h"

#include <QList>
#include <QString>

// One line per entry, "Log(logLevel: LogLevel.info, payload: ..., dateTime: ...)",
// joined with line feeds and no line feed after the last.
[[nodiscard]] QString encodeLogs(const QList<Log> &logs);

QCoro::Task<Result<QString>> encodeLogsTask(QList<Log> logs);
