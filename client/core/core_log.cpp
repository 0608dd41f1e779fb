#include "core/core_log.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcCore, "pelko.core", QtDebugMsg)
}

namespace CoreLog {

void log(const QString &message, LogLevel level) {
    const QString line = QStringLiteral("[APP] ") + message;
    switch (level) {
    case LogLevel::debug: qCDebug(lcCore).noquote() << line; break;
    case LogLevel::info: qCInfo(lcCore).noquote() << line; break;
    case LogLevel::warning: qCWarning(lcCore).noquote() << line; break;
    case LogLevel::error: qCCritical(lcCore).noquote() << line; break;
    case LogLevel::silent: break;
    }
}

}  // namespace CoreLog
