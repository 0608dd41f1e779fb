#pragma once

// The memory card's backend. One number for the whole process holds the
// latest reading (the client's resident memory plus the engine's); every
// memory card shows it, and each shown card polls into it on its own: a
// reading right after the next frame, then 2 s after the reading is stored,
// again after the next frame. While the window draws nothing (quiet) no
// reading starts, and one is taken at once when it draws again. A removed
// card stops: its pending wait is cancelled and a reading still waiting for
// the engine starts no new one.

#include "common/num_ext.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

class AppController;
class ClockTimer;
class MemoryPoll;

class MemoryInfoModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString valueText READ valueText NOTIFY memoryChanged)
    Q_PROPERTY(QString unitText READ unitText NOTIFY memoryChanged)

public:
    static constexpr std::chrono::milliseconds kInterval{2000};
    // A backstop past the engine request's own limit: a reply that never
    // comes counts as 0 and polling goes on.
    static constexpr std::chrono::milliseconds kEngineLimit{15'000};

    struct Ports {
        std::function<qint64()> ownMemory;
        std::function<bool()> engineAttached;
        std::function<QCoro::Task<qint64>()> engineMemory;
        std::function<void()> requestGc;
        // Runs fn after the next frame is drawn.
        std::function<void(std::function<void()>)> afterNextFrame;
    };
    explicit MemoryInfoModel(Ports ports, QObject *parent = nullptr);
    // Quiet while the shell's render is paused.
    static std::unique_ptr<MemoryInfoModel> forController(AppController &c, QObject *parent = nullptr);
    ~MemoryInfoModel() override;

    [[nodiscard]] qint64 memory() const { return _memory; }
    [[nodiscard]] QString valueText() const { return _shown.value; }
    [[nodiscard]] QString unitText() const { return _shown.unit; }

    // One card's polling; it ends with the handle.
    [[nodiscard]] std::unique_ptr<MemoryPoll> startPolling();
    // A press on the card: the engine collects its garbage; nothing waits.
    Q_INVOKABLE void press();

    // The window stopped drawing (true) or draws again (false).
    void setQuiet(bool quiet);
    [[nodiscard]] bool quiet() const { return _quiet; }

Q_SIGNALS:
    void memoryChanged();
    void quietChanged(bool quiet);

public:
    // A finished reading; only the polling calls this.
    void store(qint64 bytes);
    [[nodiscard]] const Ports &ports() const { return _ports; }

private:
    Ports _ports;
    qint64 _memory = 0;
    TrafficShow _shown;
    bool _quiet = false;
};

class MemoryPoll {
public:
    explicit MemoryPoll(MemoryInfoModel &model);
    ~MemoryPoll();
    MemoryPoll(const MemoryPoll &) = delete;
    MemoryPoll &operator=(const MemoryPoll &) = delete;

    // A reading is taken or waited for (not the 2 s pause).
    [[nodiscard]] bool reading() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

// The card's hold on its polling: polls while it exists and has a model.
class MemoryPolling : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MemoryInfoModel *model READ model WRITE setModel NOTIFY modelChanged)

public:
    explicit MemoryPolling(QObject *parent = nullptr);
    ~MemoryPolling() override;

    [[nodiscard]] MemoryInfoModel *model() const { return _model; }
    void setModel(MemoryInfoModel *model);

Q_SIGNALS:
    void modelChanged();

private:
    QPointer<MemoryInfoModel> _model;
    std::unique_ptr<MemoryPoll> _poll;
};
