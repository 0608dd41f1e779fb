#include "controller/logs_controller_ext.h"

#include "common/app_path.h"
#include "common/file_ext.h"
#include "controller/file_picker.h"
#include "common/task/encode_logs_task.h"
#include "common/utils.h"
#include "controller/app_controller.h"
#include "providers/state_container.h"

#include <QFile>

#include <stdexcept>

namespace LogsControllerExt {

void addLog(AppController &c, const Log &log) { c.ref().app.appendLogInPlace(log); }

QCoro::Task<bool> exportLogs(AppController &c, FilePicker &picker) {
    const Ring<Log> ring = c.ref().app.logsProvider.value();
    QList<Log> logs = ring ? ring->list() : QList<Log>{};
    const Result<QString> text = co_await encodeLogsTask(std::move(logs));
    if (!text.ok()) throw std::runtime_error(text.error().toStdString());
    const QString scratch = AppPath::instance().tempFilePath();
    if (const auto written = co_await FileExt::safeWriteAsStringAsync(scratch, text.value()); !written.ok()) {
        QFile::remove(scratch);
        throw std::runtime_error(written.error().toStdString());
    }
    std::optional<QString> saved;
    try {
        saved = co_await picker.saveFileWithPath(Utils::logFile(), scratch);
    } catch (...) {
        QFile::remove(scratch);
        throw;
    }
    QFile::remove(scratch);
    co_return saved.has_value();
}

}  // namespace LogsControllerExt
