#pragma once

// A named channel to the native side of the desktop shell: a method name and
// one argument value go in, one answer value comes back, in the shapes the
// shell's standard codec carries (maps, lists, integers, texts, booleans).
// The native side registers one handler per channel name; a call on a
// channel that has none fails, as a call to a missing plugin does. Calls and
// handlers live on the UI thread; a handler does its work elsewhere.

#include "common/result.h"

#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>

using MethodAnswer = Result<QVariant>;

class MethodChannel {
public:
    using Handler = std::function<QCoro::Task<MethodAnswer>(QString method, QVariant arguments)>;

    explicit MethodChannel(QString name) : _name(std::move(name)) {}

    [[nodiscard]] const QString &name() const { return _name; }
    QCoro::Task<MethodAnswer> invokeMethod(QString method, QVariant arguments = {}) const;

    // An empty handler removes the channel's handler.
    static void setMethodCallHandler(const QString &name, Handler handler);

private:
    QString _name;
};
