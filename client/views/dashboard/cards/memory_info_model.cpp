/*
 * Runs the loop behind the memory cards: a timer, then the next frame, then a reading, then the
 * timer again. One shared State carries each loop; waiting callbacks hold it weakly, while a
 * running reading holds it strongly, so the state outlives a removed poll only until that reading
 * ends. Going quiet turns a running timer into the due flag, and drawing again takes the flag and
 * returns to the frame wait.
 */
#include "views/dashboard/cards/memory_info_model.h"

#include "common/clock.h"
#include "common/desktop/render.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "controller/app_controller.h"
#include "core/core_controller.h"
#include "views/dashboard/frame/dashboard_figures.h"

#include <QMetaObject>

#include <utility>

struct MemoryPoll::State {
    QPointer<MemoryInfoModel> model;
    MemoryInfoModel::Ports ports;
    bool stopped = false;
    bool reading = false;
    // The next reading waits for the window to draw again.
    bool due = false;
    std::unique_ptr<ClockTimer> timer;
    QMetaObject::Connection quiet;
};

namespace {

using State = MemoryPoll::State;

// The pointer is taken by value so the coroutine itself keeps the state alive across the wait for
// the engine, even when the poll is destroyed meanwhile.
QCoro::Task<> takeReading(std::shared_ptr<State> s) {
    if (s->stopped) co_return;
    s->reading = true;
    const qint64 own = s->ports.ownMemory ? s->ports.ownMemory() : 0;
    std::optional<qint64> engine;
    // An engine that is not attached leaves nullopt, while one that misses the limit gives 0, so
    // memorySum() receives two different inputs.
    if (s->ports.engineAttached && s->ports.engineAttached() && s->ports.engineMemory) {
        auto asking = FutureExt::withTimeout<qint64>(s->ports.engineMemory(), MemoryInfoModel::kEngineLimit,
                                                     [] { return qint64(0); });
        engine = co_await std::move(asking);
    }
    s->reading = false;
    // Stored even when this poll was stopped during the wait, since the number belongs to the
    // model that other cards share.
    if (s->model) s->model->store(memorySum(own, engine));
    // A card removed while the engine answered ends here.
    if (s->stopped) co_return;
    if (s->model && s->model->quiet()) {
        s->due = true;
        co_return;
    }
    // Started only once the reading is over, so readings of one poll never overlap: with an engine
    // that takes 3 s, the timer fires about 5 s after the reading began.
    s->timer->start(MemoryInfoModel::kInterval, false);
}

// The common way into a reading, from the constructor, the timer and the end of quiet. Without a
// frame port the reading is queued on the model's event loop instead.
void afterNextFrame(const std::shared_ptr<State> &s) {
    if (s->model && s->model->quiet()) {
        s->due = true;
        return;
    }
    std::weak_ptr<State> weak = s;
    auto run = [weak] {
        if (auto state = weak.lock()) runDetached(takeReading(std::move(state)));
    };
    if (s->ports.afterNextFrame) {
        s->ports.afterNextFrame(std::move(run));
    } else if (s->model) {
        QMetaObject::invokeMethod(s->model.data(), std::move(run), Qt::QueuedConnection);
    }
}

}  // namespace

MemoryInfoModel::MemoryInfoModel(Ports ports, QObject *parent)
    : QObject(parent), _ports(std::move(ports)), _shown(NumExt::traffic(0)) {}

MemoryInfoModel::~MemoryInfoModel() = default;

// The ports capture the controller by reference and each poll copies them, so the controller must
// outlive the model and its readings.
std::unique_ptr<MemoryInfoModel> MemoryInfoModel::forController(AppController &c, QObject *parent) {
    Ports ports;
    ports.ownMemory = [] { return ownResidentMemory(); };
    ports.engineAttached = [&c] { return c.core().isCompleted(); };
    ports.engineMemory = [&c] { return c.core().getMemory(); };
    ports.requestGc = [&c] { runDetached(c.core().requestGc()); };
    ports.afterNextFrame = c.options().afterNextFrame;
    auto model = std::make_unique<MemoryInfoModel>(std::move(ports), parent);
    followRender(c.shell().render, model.get());
    return model;
}

std::unique_ptr<MemoryPoll> MemoryInfoModel::startPolling() { return std::make_unique<MemoryPoll>(*this); }

void MemoryInfoModel::press() {
    if (_ports.requestGc) _ports.requestGc();
}

void MemoryInfoModel::setQuiet(bool quiet) {
    if (quiet == _quiet) return;
    _quiet = quiet;
    Q_EMIT quietChanged(quiet);
}

void MemoryInfoModel::store(qint64 bytes) {
    if (bytes == _memory) return;
    _memory = bytes;
    const TrafficShow shown = NumExt::traffic(double(bytes));
    // The exact number is already kept here; the signal is left out when value and unit read the
    // same, so memory() can change without memoryChanged.
    if (shown == _shown) return;
    _shown = shown;
    Q_EMIT memoryChanged();
}

MemoryPoll::MemoryPoll(MemoryInfoModel &model) : _state(std::make_shared<State>()) {
    _state->model = &model;
    _state->ports = model.ports();
    std::weak_ptr<State> weak = _state;
    _state->timer = Clock::instance().createTimer([weak] {
        if (auto s = weak.lock(); s && !s->stopped) afterNextFrame(s);
    });
    _state->quiet = QObject::connect(&model, &MemoryInfoModel::quietChanged, &model, [weak](bool quiet) {
        const auto s = weak.lock();
        if (!s || s->stopped) return;
        if (quiet) {
            // An inactive timer means a frame wait or a reading is under way; that reading sees
            // the quiet at its end and sets the flag itself.
            if (!s->timer->isActive()) return;
            s->timer->stop();
            s->due = true;
        } else if (std::exchange(s->due, false)) {
            afterNextFrame(s);
        }
    });
    afterNextFrame(_state);
}

MemoryPoll::~MemoryPoll() {
    // Stopping the timer cancels only the pause; the flag is what keeps a reading still in flight
    // from starting it again.
    _state->stopped = true;
    _state->timer->stop();
    QObject::disconnect(_state->quiet);
}

bool MemoryPoll::reading() const { return _state->reading; }

MemoryPolling::MemoryPolling(QObject *parent) : QObject(parent) {}

MemoryPolling::~MemoryPolling() = default;

void MemoryPolling::setModel(MemoryInfoModel *model) {
    if (model == _model) return;
    _model = model;
    _poll = model ? model->startPolling() : nullptr;
    Q_EMIT modelChanged();
}

#include "moc_memory_info_model.cpp"
