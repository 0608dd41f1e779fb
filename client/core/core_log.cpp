/*
 * Forwards each message, its level unchanged, to the CommonPrint singleton.
 */
#include "core/core_log.h"

#include "common/common_print.h"

namespace CoreLog {

void log(const QString &message, LogLevel level) { CommonPrint::instance().log(message, level); }

}  // namespace CoreLog
