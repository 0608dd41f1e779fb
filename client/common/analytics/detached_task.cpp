/*
 * Passes an uncaught exception to the installed crash reporter, or writes the same log line itself
 * when there is none, so the error is logged either way.
 */
#include "common/analytics/detached_task.h"

#include "common/analytics/crash_reporter.h"
#include "common/common_print.h"

using namespace Qt::StringLiterals;

void reportUncaughtAsync(const std::exception_ptr &error) {
    if (CrashReporter *reporter = CrashReporter::installed()) {
        reporter->onUncaughtAsync(error);
        return;
    }
    const ExceptionText what = describeException(error);
    CommonPrint::instance().log(u"uncaught async error: "_s + what.type + u": "_s + what.text, LogLevel::error);
}
