/*
 * Adapts the engine controller to the callables that node selection and the installer take. Both
 * functions only build lambdas around a reference to the controller; a request goes out when one
 * of these is called.
 */
#include "manager/scheduler/scheduler_engine_ports.h"

#include "core/core_controller.h"

#include <stdexcept>

SmartSelectPorts smartSelectPortsFor(CoreController &core, QStringList downloadTargets, QString reachTarget) {
    SmartSelectPorts ports;
    ports.downloadTargets = std::move(downloadTargets);
    ports.reachTarget = std::move(reachTarget);
    ports.dataProbe = [&core](QString url, QString node) { return core.probeData(std::move(url), std::move(node)); };
    ports.delay = [&core](QString url, QString node) -> QCoro::Task<std::optional<qint64>> {
        QCoro::Task<Delay> testing = core.getDelay(std::move(url), std::move(node));
        const Delay delay = co_await std::move(testing);
        co_return delay.value;
    };
    return ports;
}

SchedulerCoreInstaller::EngineCall schedulerEngineCallFor(CoreController &core) {
    return [&core](Json operation) -> QCoro::Task<std::optional<Json>> {
        QCoro::Task<Result<QString>> asking = core.schedulerPolicy(std::move(operation));
        const Result<QString> reply = co_await std::move(asking);
        // Thrown to keep a failed request apart from an unusable reply:
        // SchedulerCoreInstaller::call reports the first as failed and the second as a reply
        // without an acknowledgement.
        if (!reply) throw std::runtime_error(reply.message.toStdString());
        auto parsed = pelko::json::parse(*reply.data).value;
        if (!parsed || !parsed->is_object()) co_return std::nullopt;
        co_return std::move(*parsed);
    };
}
