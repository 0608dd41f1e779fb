#pragma once

// A state container over a database in a temporary home, with its own
// debouncer on a fake clock, recording every settings document it saves.

#include "common/debouncer.h"
#include "database/database.h"
#include "providers/state_container.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>

#include <memory>

struct ContainerFixture {
    explicit ContainerFixture(const Overrides &overrides = {}, StateContainerDeps extra = {}) {
        StateContainerDeps deps = std::move(extra);
        deps.database = &db;
        deps.debouncer = &debouncer;
        deps.saveConfig = [this](Config c) -> QCoro::Task<bool> {
            saved.push_back(c);
            co_return true;
        };
        container = std::make_unique<StateContainer>(std::move(deps), overrides);
    }

    // Lets queued listeners, sweeps and database answers run.
    void drain(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
    }
    template <class Pred>
    bool waitFor(Pred pred, int limitMs = 10'000) {
        QDeadlineTimer deadline(limitMs);
        while (!pred() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return pred();
    }

    StateContainer &c() { return *container; }

    pelko::testing::TempHome home;
    pelko::testing::FakeClock clock;
    Database db{QString::fromStdString((home.path() / "database.sqlite").string())};
    Debouncer debouncer;
    QList<Config> saved;
    std::unique_ptr<StateContainer> container;
};

// Counts the calls of a listener and keeps the last (previous, next) pair.
template <class T>
struct Recorder {
    explicit Recorder(StateCell<T> &cell) {
        cell.listen(&context, [this](const T &prev, const T &next) { calls.push_back({prev, next}); });
    }
    QObject context;
    QList<std::pair<T, T>> calls;
};
