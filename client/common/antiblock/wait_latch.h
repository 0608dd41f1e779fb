#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>

// A one-shot latch a coroutine waits on: the first fire() decides the outcome,
// later ones are ignored. Socket and reply signals fire it; so does the time
// limit of the wait, through the process clock. `fired` is emitted from the
// event loop after fire().
class GwLatch final : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimedOut = -1;

    void fire(int outcome);
    [[nodiscard]] bool isFired() const { return _fired; }
    [[nodiscard]] int outcome() const { return _outcome; }

Q_SIGNALS:
    void fired();

private:
    bool _fired = false;
    int _outcome = 0;
};

// Resumes once the latch fires or the limit passes (outcome kTimedOut then).
QCoro::Task<int> waitLatch(GwLatch *latch, std::chrono::milliseconds limit);
