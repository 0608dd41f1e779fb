/*
 * Routes exceptions to one process-wide sink, or to the log as text while none is set; the sink
 * pointer is atomic, so it may be set from another thread.
 */
#include "common/detached_task.h"

#include "common/common_print.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace {
std::atomic<UncaughtAsyncSink> g_sink{nullptr};

QString describe(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown exception"_s;
    }
}
}  // namespace

void setUncaughtAsyncSink(UncaughtAsyncSink sink) { g_sink.store(sink); }

void reportUncaughtAsync(const std::exception_ptr &error) {
    // Loaded once, so the pointer tested is the pointer called.
    if (const UncaughtAsyncSink sink = g_sink.load()) {
        sink(error);
        return;
    }
    CommonPrint::instance().log(u"uncaught async error: "_s + describe(error), LogLevel::error);
}
