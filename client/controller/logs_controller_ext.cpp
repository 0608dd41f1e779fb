/*
 * Feeds log entries into the app's ring and exports that ring as text. The export goes from a copy
 * of the list through the encoding task to a scratch file, which the picker then copies to the
 * user's choice. Encoding and writing failures throw before the picker opens.
 */
#include "controller/logs_controller_ext.h"

#include "common/file_ext.h"
#include "controller/file_picker.h"
#include "common/task/engine/encode_logs_task.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "providers/state_container.h"

#include <QFile>

#include <stdexcept>

namespace LogsControllerExt {

void addLog(AppController &c, const Log &log) { c.ref().app.appendLogInPlace(log); }

QCoro::Task<bool> exportLogs(AppController &c, FilePicker &picker) {
    const Ring<Log> ring = c.ref().app.logsProvider.value();
    // Without a ring the export still runs, with an empty list.
    QList<Log> logs = ring ? ring->list() : QList<Log>{};
    const Result<QString> text = co_await encodeLogsTask(std::move(logs));
    if (!text.ok()) throw std::runtime_error(text.error().toStdString());
    const Result<QString> written = co_await FileExt::writeScratchAsync(text.value().toUtf8());
    if (!written.ok()) throw std::runtime_error(written.error().toStdString());
    const QString scratch = *written;
    std::optional<QString> saved;
    try {
        saved = co_await picker.saveFileWithPath(Utils::logFile(), scratch);
    } catch (...) {
        // The picker deletes the file too; removing one already gone just returns false.
        QFile::remove(scratch);
        throw;
    }
    QFile::remove(scratch);
    co_return saved.has_value();
}

}  // namespace LogsControllerExt
