#pragma once

#include "common/detached_task.h"

#include <QEvent>
#include <QObject>

// The application object with crash capture at event dispatch: an exception
// thrown by an event handler or slot is reported as an uncaught asynchronous
// error and the event counts as not handled, instead of unwinding through
// the event loop and ending the process. Base is QCoreApplication,
// QGuiApplication or QApplication.
template <class Base>
class CrashReportingApplication : public Base {
public:
    using Base::Base;

    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return Base::notify(receiver, event);
        } catch (...) {
            reportUncaughtAsync(std::current_exception());
            return false;
        }
    }
};
