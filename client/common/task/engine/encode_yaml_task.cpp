/*
 * Moves the value into a worker and gives back what the YAML encoder returns there.
 */
#include "common/task/engine/encode_yaml_task.h"

#include "common/yaml/yaml.h"

QCoro::Task<Result<QString>> encodeYamlTask(Json value) {
    auto job = pelko::task::runInWorker(
        [value = std::move(value)]() -> Result<QString> { return Yaml::instance().encode(value); });
    co_return co_await job;
}
