#pragma once

#include "common/json.h"
#include "common/task/worker.h"
#include "common/result.h"

#include <QString>

// Texts of this many characters or more are decoded in a worker.
inline constexpr qsizetype decodeInWorkerThreshold = 51'200;

// Decodes a JSON text in a worker; a text that is not JSON gives the
// decoder's error.
QCoro::Task<Result<Json>> decodeJSONTask(QString text);

// Decodes a JSON text in a worker straight into T (a record, list, ...);
// a value of another shape is a read failure with the reader's message.
template <class T>
QCoro::Task<Result<T>> decodeJSONTaskAs(QString text) {
    auto job = pelko::task::runInWorker([text]() -> Result<T> {
        auto parsed = pelko::json::parse(text);
        if (!parsed.value) return Result<T>::error(parsed.error);
        auto decoded = pelko::json::decode<T>(*parsed.value);
        if (!decoded.value) return Result<T>::error(decoded.error);
        return Result<T>::success(std::move(*decoded.value));
    });
    co_return co_await job;
}
