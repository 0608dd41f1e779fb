/*
 * Writes one warning line to the common log, naming the failed write and its message.
 */
#include "providers/database/write_log.h"

namespace DbCellLog {
void failed(const QString &what, const QString &message) {
    CommonPrint::instance().log(QStringLiteral("[db] ") + what + QStringLiteral(" failed: ") + message,
                                LogLevel::warning);
}
}  // namespace DbCellLog
