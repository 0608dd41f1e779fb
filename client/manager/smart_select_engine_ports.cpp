/*
 * Wraps two CoreController calls as the callbacks the selection engine probes with; both hold the
 * controller by reference and use it only when a probe runs.
 */
#include "manager/smart_select_engine_ports.h"

#include "core/core_controller.h"

SmartSelectPorts smartSelectPortsFor(CoreController &core, QStringList downloadTargets, QString reachTarget) {
    SmartSelectPorts ports;
    ports.downloadTargets = std::move(downloadTargets);
    ports.reachTarget = std::move(reachTarget);
    ports.dataProbe = [&core](QString url, QString node) { return core.probeData(std::move(url), std::move(node)); };
    ports.delay = [&core](QString url, QString node) -> QCoro::Task<std::optional<qint64>> {
        QCoro::Task<Delay> testing = core.getDelay(std::move(url), std::move(node));
        const Delay delay = co_await std::move(testing);
        // The port returns an optional number, so only the value field goes on.
        co_return delay.value;
    };
    return ports;
}
