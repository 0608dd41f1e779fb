#pragma once

// The observable record of one connect attempt: which checks ran, how each
// ended and what the user may do about it. Every change but `begin` and
// `markIdle` carries the token of the round it belongs to; work done for an
// older token is dropped, so a slow check that a newer round, a node switch or
// a stop has overtaken never changes what the user sees. UI thread only.

#include "common/clock.h"
#include "common/connect_states/connect_flow_state.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// What the flow tells the one manager attached to it.
class ConnectFlowNotices {
public:
    virtual ~ConnectFlowNotices() = default;
    virtual void onFlowBegin() = 0;
    // Only on a real transition into ok, warn or fail, with the time since the
    // step went running (or since the round began; -1 when neither is known).
    virtual void onStep(ConnectStepId id, ConnectStepStatus status, qint64 elapsedMs,
                        std::optional<ConnectFailReason> reason) = 0;
    virtual void onFlowFinish(ConnectFlowPhase phase, qint64 attemptMs) = 0;
    virtual void onFlowIdle(qint64 attemptMs, int rounds) = 0;
};

struct ConnectRoundOptions {
    bool enhanced = false;
    bool autoRepaired = false;
    std::optional<ConnectSwitchInfo> switching{};
    bool userInitiated = false;
};

struct ConnectStepExtras {
    QString detail{};  // empty: none
    std::optional<ConnectFailReason> reason{};
    std::optional<ConnectRepair> repair{};
};

// The steps of a round in check order.
[[nodiscard]] QList<ConnectStepId> connectStepsFor(bool enhanced);
// The phase a step list stands in; `done` once the round has finished.
[[nodiscard]] ConnectFlowPhase connectPhaseOf(const QList<ConnectStepState> &steps, bool done);
// "ConnectRepair.reconnect" and the like.
[[nodiscard]] QString connectRepairText(ConnectRepair repair);

class ConnectFlow final : public QObject {
    Q_OBJECT
public:
    explicit ConnectFlow(Clock &clock = Clock::instance(), QObject *parent = nullptr);

    int begin(const ConnectRoundOptions &options);
    void setStep(int token, ConnectStepId id, ConnectStepStatus status, const ConnectStepExtras &extras = {});
    void finish(int token);
    void markIdle();

    [[nodiscard]] const ConnectFlowState &state() const { return _state; }
    [[nodiscard]] int token() const { return _token; }
    [[nodiscard]] int round() const { return _round; }
    [[nodiscard]] bool userInitiated() const { return _userInitiated; }
    [[nodiscard]] bool attemptOpen() const { return _attemptStarted.has_value(); }
    [[nodiscard]] qint64 attemptElapsedMs() const;

    bool clickCaptured = false;
    std::function<void(ConnectRepair)> onRepair;
    std::function<void()> onRecheck;
    std::function<void(ConnectSwitchInfo)> onUndoSwitch;
    ConnectFlowNotices *manager = nullptr;

Q_SIGNALS:
    void stateChanged();

private:
    void publish(ConnectFlowState next);
    void timeStep(ConnectStepId id, ConnectStepStatus status, std::optional<ConnectFailReason> reason);

    Clock &_clock;
    ConnectFlowState _state;
    int _token = 0;
    int _round = 0;
    std::optional<std::chrono::milliseconds> _attemptStarted;
    std::optional<std::chrono::milliseconds> _roundStarted;
    QHash<int, std::chrono::milliseconds> _stepStarted;
    bool _userInitiated = false;
};

// The process-wide flow, created at first use and never freed.
[[nodiscard]] ConnectFlow &connectFlow();
