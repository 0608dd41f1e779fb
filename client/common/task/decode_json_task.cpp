/*
 * Parses the text in a worker and hands back either the value or the parser's error.
 */
#include "common/task/decode_json_task.h"

QCoro::Task<Result<Json>> decodeJSONTask(QString text) {
    auto job = pelko::task::runInWorker([text]() -> Result<Json> {
        auto parsed = pelko::json::parse(text);
        if (!parsed.value) return Result<Json>::error(parsed.error);
        return Result<Json>::success(std::move(*parsed.value));
    });
    co_return co_await job;
}
