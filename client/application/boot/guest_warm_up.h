#pragma once

// A fresh guest's line: until one of the first five nodes answers a delay
// test (or the deadline passes), the home screen shows the line being set up;
// then a notice says it is ready, or that setting up is slow.

#include "models/core/delay.h"
#include "common/lifetime.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class AppController;
class BootScreen;
class GlobalState;

class GuestWarmUp final {
public:
    struct Limits {
        std::chrono::milliseconds deadline{10'000};
        std::chrono::milliseconds probe{6'000};
        std::chrono::milliseconds noGroups{2'000};
        std::chrono::milliseconds nextPass{3'000};
    };
    using DelayTest = std::function<QCoro::Task<Delay>(QString url, QString node)>;

    // `viewUp`: whether the root view is up (the boot's own flag).
    // `delayTest`: none: the engine's.
    GuestWarmUp(AppController &controller, GlobalState &global, BootScreen &screen, QString url, DelayTest delayTest,
                Limits limits, const bool &viewUp);

    QCoro::Task<> run();

private:
    // Throws when the node does not answer; its delay is recorded either way.
    QCoro::Task<> probeNode(QString node);
    [[nodiscard]] QString text(const QString &en, const QString &ja, const QString &ru, const QString &zh) const;

    AppController &_controller;
    GlobalState &_global;
    BootScreen &_screen;
    QString _url;
    DelayTest _delayTest;
    Limits _limits;
    const bool &_viewUp;
    Lifetime _lifetime;
};
