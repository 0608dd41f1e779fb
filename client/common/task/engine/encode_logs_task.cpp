/*
 * Writes log entries out as lines of text, on the calling thread or in a worker.
 */
#include "common/task/engine/encode_logs_task.h"

#include <QStringList>

QString encodeLogs(const QList<Log> &logs) {
    QStringList lines;
    lines.reserve(logs.size());
    for (const Log &log : logs) {
        lines.push_back(QStringLiteral("Log(logLevel: ") + pelko::enumText(log.logLevel) +
                        QStringLiteral(", payload: ") + log.payload + QStringLiteral(", dateTime: ") + log.dateTime +
                        u')');
    }
    // The separator goes only between entries, so an empty list gives an empty text.
    return lines.join(u'\n');
}

QCoro::Task<Result<QString>> encodeLogsTask(QList<Log> logs) {
    auto job = pelko::task::runInWorker(
        [logs = std::move(logs)]() -> Result<QString> { return Result<QString>::success(encodeLogs(logs)); });
    co_return co_await job;
}
