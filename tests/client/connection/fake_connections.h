#pragma once

// The engine side of the connections page in tests: each ask for the
// connections waits until the test answers it (with a list, no answer, or a
// failure), and closes are recorded. Frames are drawn when the test says.

#include "common/completer.h"
#include "views/connection/connections_source.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

class FakeConnections final : public ConnectionsSource {
public:
    QCoro::Task<std::optional<ConnectionsSnapshot>> connections() override {
        auto pending = std::make_shared<Completer<std::optional<ConnectionsSnapshot>>>();
        _pending.push_back(pending);
        co_return co_await *pending;
    }
    void closeConnection(const QString &id) override { closed.append(id); }
    void closeAllConnections() override { ++closedAll; }

    [[nodiscard]] int open() const { return int(_pending.size()); }
    // Answers the oldest open ask.
    void answer(std::optional<QList<TrackerInfo>> list) {
        if (list) take()->complete(ConnectionsSnapshot{std::move(*list), {}});
        else take()->complete(std::nullopt);
    }
    // With each entry's row texts made beforehand, as the engine side makes them.
    void answer(ConnectionsSnapshot snapshot) { take()->complete(std::move(snapshot)); }
    void fail() { take()->completeError(std::make_exception_ptr(std::runtime_error("not the expected JSON"))); }

    QStringList closed;
    int closedAll = 0;

private:
    std::shared_ptr<Completer<std::optional<ConnectionsSnapshot>>> take() {
        auto next = _pending.front();
        _pending.pop_front();
        return next;
    }
    std::deque<std::shared_ptr<Completer<std::optional<ConnectionsSnapshot>>>> _pending;
};

// Work waiting for the next frame; drawFrame() runs what waits now.
struct FakeFrames {
    std::function<void(std::function<void()>)> hook() {
        return [this](std::function<void()> fn) { waiting.push_back(std::move(fn)); };
    }
    void drawFrame() {
        auto now = std::exchange(waiting, {});
        for (auto &fn : now) fn();
    }
    std::vector<std::function<void()>> waiting;
};
