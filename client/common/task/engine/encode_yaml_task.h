#pragma once

#include "common/json.h"
#include "common/task/worker.h"
#include "common/result.h"

#include <QString>

// The YAML text of value, written in a worker on its own copy.
QCoro::Task<Result<QString>> encodeYamlTask(Json value);
