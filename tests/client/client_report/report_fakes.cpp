#include "report_fakes.h"

struct MemoryReportStore::Gate {
    MemoryReportStore *store;
    [[nodiscard]] bool await_ready() const noexcept { return !store->deferred; }
    void await_suspend(std::coroutine_handle<> h) { store->_waiters.push_back(h); }
    void await_resume() const noexcept {}
};

QCoro::Task<> MemoryReportStore::pass() { co_await Gate{this}; }

bool MemoryReportStore::release() {
    if (_waiters.empty()) return false;
    auto h = _waiters.front();
    // Removed before resuming, because the resumed coroutine may reach the gate again and add to
    // the queue.
    _waiters.pop_front();
    h.resume();
    return true;
}

QCoro::Task<std::optional<QString>> MemoryReportStore::readString(QString key) {
    auto gate = pass();
    co_await gate;
    if (!strings.contains(key)) co_return std::nullopt;
    co_return strings.value(key);
}

QCoro::Task<bool> MemoryReportStore::writeString(QString key, QString value) {
    auto gate = pass();
    co_await gate;
    // Counts attempts, so a write that fails below is included.
    ++writes;
    if (failWrites) co_return false;
    strings.insert(key, value);
    co_return true;
}

QCoro::Task<std::optional<qint64>> MemoryReportStore::readInt(QString key) {
    auto gate = pass();
    co_await gate;
    if (!ints.contains(key)) co_return std::nullopt;
    co_return ints.value(key);
}

QCoro::Task<bool> MemoryReportStore::writeInt(QString key, qint64 value) {
    auto gate = pass();
    co_await gate;
    ++writes;
    if (failWrites) co_return false;
    ints.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemoryReportStore::remove(QString key) {
    auto gate = pass();
    co_await gate;
    strings.remove(key);
    ints.remove(key);
    co_return true;
}

QCoro::Task<std::optional<ClientReportAck>> ScriptedSender::sendEvents(QList<Json> events) {
    batches.append(events);
    // Runs after the batch is recorded but before the answer exists, so a test can act in
    // mid-send.
    if (during) during();
    if (eventsAnswer) co_return eventsAnswer(events);
    ClientReportAck ack;
    // By default each event is acknowledged; one without an event_id yields an empty id.
    for (const auto &e : events) ack.acked.append(QString::fromStdString(e.value("event_id", std::string())));
    co_return ack;
}

QCoro::Task<bool> ScriptedSender::sendCrash(Json crash) {
    crashes.append(crash);
    if (during) during();
    co_return crashAnswer(crash);
}
