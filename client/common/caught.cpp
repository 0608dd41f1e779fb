/*
 * Turns exceptions into text for the log and for the user. logCaught() and reportCaught() read the
 * exception being handled, so outside a catch block the log would only say "no exception";
 * reportCaught() logs first and then hands on the same exception. exceptionMessage() works on a
 * stored pointer instead and leaves the type out.
 */
#include "common/caught.h"

#include "common/common_print.h"
#include "common/detached_task.h"

#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {
QString typeName(const std::type_info *type) {
    if (!type) return u"unknown exception"_s;
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                 std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type->name());
}
}  // namespace

QString currentExceptionText() {
    const std::exception_ptr error = std::current_exception();
    if (!error) return u"no exception"_s;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return typeName(&typeid(e)) + u": "_s + QString::fromUtf8(e.what());
    } catch (...) {
        // The rethrown exception is current here, so even a thrown int is named by its type.
        return typeName(abi::__cxa_current_exception_type());
    }
}

void logCaught(const QString &where, LogLevel level) {
    CommonPrint::instance().log(where + u": "_s + currentExceptionText(), level);
}

void reportCaught(const QString &where) {
    logCaught(where, LogLevel::error);
    reportUncaughtAsync(std::current_exception());
}

QString exceptionMessage(const std::exception_ptr &error) {
    if (!error) return u"unknown error"_s;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}
