#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <functional>

struct GatewayParts;

// The steps of a connection repair, in the order they run.
enum class RepairStep {
    cdnPick,   // re-measure the preferred CDN edge addresses
    refresh,   // fetch the operator's endpoint list
    rescue,    // install a rescue bundle from object storage, then refresh again
    manifest,  // merge the hosts of the emergency manifest
    fallback,  // walk the fallback tiers
};
inline constexpr int kRepairStepCount = 5;

enum class RepairStepStatus {
    pending,  // not reached yet
    running,
    ok,
    failed,   // ran and did not help, or failed with an error
    skipped,  // not needed, or nothing to run it with
};

[[nodiscard]] QString repairStepName(RepairStep step);
[[nodiscard]] QString repairStepStatusName(RepairStepStatus status);

// What a CDN address pick stored; `measured` is false when no probe answered
// and the seed addresses stood in.
struct RepairCdnPick {
    int stored = 0;
    bool measured = false;
};

// The recovery paths a repair walks. Each may fail by answering false (or by
// throwing); a failure only ends its own step.
struct RepairActions {
    std::function<QCoro::Task<RepairCdnPick>()> pickCdn;
    std::function<QCoro::Task<bool>()> refreshEndpoints;
    std::function<bool()> hasRescueSource;
    std::function<QCoro::Task<bool>()> autoRescue;
    std::function<QCoro::Task<bool>()> rescueViaManifest;
    std::function<QCoro::Task<bool>()> runFallback;  // true when a tier was reached
};

struct RepairResult {
    bool repaired = false;
    std::array<RepairStepStatus, kRepairStepCount> steps{};  // all pending

    [[nodiscard]] RepairStepStatus status(RepairStep step) const { return steps[size_t(step)]; }
};

using RepairProgressFn = std::function<void(RepairStep step, RepairStepStatus status)>;

// Re-picks the CDN addresses and refreshes the endpoint table; when that does
// not bring the table back, tries a rescue bundle or the emergency manifest;
// when nothing worked, walks the fallback tiers. Reports every step as it
// starts and ends. Never fails: an error is that step's failure. Seed addresses
// that stood in for a pick no probe answered are not a working route, so such
// a pick does not count as repaired.
QCoro::Task<RepairResult> repairConnection(RepairActions actions, RepairProgressFn onProgress = {});

// The recovery paths of one gateway client (repair_actions.cpp).
[[nodiscard]] RepairActions gatewayRepairActions(GatewayParts parts);
// A repair of the shared gateway client; whether it was repaired.
QCoro::Task<bool> repairConnection();

// Whether the internet can be reached at all: a TCP connection to the
// configured public resolver address within `limit`.
QCoro::Task<bool> probeInternet(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
QCoro::Task<bool> probeInternet(QString address, quint16 port, std::chrono::milliseconds limit);
