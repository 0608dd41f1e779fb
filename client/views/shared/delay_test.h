#pragma once

// Latency tests of nodes through the engine. Each node is marked as testing
// (delay 0) when a worker takes it, its measured delay is stored, and the sort
// counter is raised at the end so ranked lists follow the new results. When a
// whole batch fails against the built-in 204 address, some of the failed
// nodes are tried against a second operator's 204 address: if any of them get
// through there, the built-in address is what failed, not the nodes.

#include "models/core/delay.h"
#include "models/group.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class AppController;

struct DelayProbeTarget {
    QString name;
    QString url;
    bool operator==(const DelayProbeTarget &) const = default;
};

using DelayProbe = std::function<QCoro::Task<Delay>(QString url, QString name)>;
using DelayRecorder = std::function<void(const Delay &)>;

inline constexpr int kDelayTestConcurrency = 6;
inline constexpr int kCrossCheckConcurrency = 3;
inline constexpr int kDefaultCrossCheckLimit = 8;

// The independent 204 address a wholly failed batch is checked against.
[[nodiscard]] QString crossCheckTestUrl();

// Records nothing without targets. A probe that throws is recorded as
// phase "core", err "probe_exception".
QCoro::Task<> runDelayProbeBatch(QList<DelayProbeTarget> targets, std::optional<QString> crossCheckUrl,
                                 DelayProbe probe, DelayRecorder recorder,
                                 int crossCheckLimit = kDefaultCrossCheckLimit);

// What the tests read and write, replaceable in tests.
struct DelayTestPorts {
    std::function<QList<Group>()> groups;                 // as the engine reports them
    std::function<QMap<QString, QString>()> selectedMap;  // the current profile's
    std::function<QString()> testUrlSetting;              // the settings' test address
    DelayProbe probe;
    DelayRecorder record;
    std::function<void()> addSortNum;
    QString defaultTestUrl{};  // "": the settings' built-in default
    QString crossCheckUrl{};   // "": crossCheckTestUrl()

    [[nodiscard]] static DelayTestPorts forController(AppController &c);
};

// The target a node name resolves to: the node its group (through nested
// groups) uses, under the innermost group's test address, else `testUrl`,
// else the settings' address. An empty name when it resolves to nothing.
[[nodiscard]] DelayProbeTarget resolveDelayTarget(const DelayTestPorts &ports, const QString &name,
                                                  const std::optional<QString> &testUrl);

// Every distinct node once, at most six at a time; the sort counter is raised
// even when nothing was tested.
QCoro::Task<> delayTest(DelayTestPorts ports, QList<Proxy> proxies, std::optional<QString> testUrl = std::nullopt);
// One node; nothing at all (not even the sort counter) when it resolves to nothing.
QCoro::Task<> proxyDelayTest(DelayTestPorts ports, Proxy proxy, std::optional<QString> testUrl = std::nullopt);
