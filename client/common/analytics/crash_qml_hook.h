#pragma once

// Header only: the core library has no QML; the program that owns the engine
// includes this.

#include "common/analytics/crash_reporter.h"

#include <QList>
#include <QQmlEngine>
#include <QQmlError>

// Reports every warning of `engine` (binding and script errors at run time)
// to the installed crash reporter as a framework error. The engine still
// prints its warnings as before.
inline void connectQmlWarnings(QQmlEngine &engine) {
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &warnings) {
        CrashReporter *reporter = CrashReporter::installed();
        if (reporter == nullptr) return;
        for (const QQmlError &warning : warnings) {
            FrameworkError error;
            error.errorType = QStringLiteral("QQmlError");
            error.text = warning.toString();
            reporter->onFrameworkError(error);
        }
    });
}
