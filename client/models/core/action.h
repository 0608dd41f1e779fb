#pragma once

// The lines of the engine link: a request (client to engine) and a reply or
// event (engine to client). Events are replies whose id is the empty text.

#include "common/record.h"
#include "enum/enums.h"
#include "common/result.h"

#include <QString>

#include <optional>

// One request line. Written only.
struct Action {
    ActionMethod method = ActionMethod::message;
    Json data;  // null, a text, a boolean, or the JSON text of a parameter record
    QString id;

#define ACTION_FIELDS(F) F(method, "method", WriteOnly) F(data, "data", WriteOnly) F(id, "id", WriteOnly)
    PELKO_RECORD(Action, ACTION_FIELDS)
    PELKO_RECORD_TO_JSON(Action, ACTION_FIELDS)
#undef ACTION_FIELDS

    // The request as its line on the wire, "\n" included: the JSON text of
    // toJson(), written without building it (a request is sent for every
    // answer the client waits for, thousands a second). The method's wire
    // name and the id are plain ASCII of the client's own making.
    [[nodiscard]] QByteArray line() const;
};

// One reply or event line.
struct ActionResult {
    ActionMethod method = ActionMethod::message;
    Json data;
    std::optional<QString> id;
    ResultType code = ResultType::success;

// clang-format off
#define ACTION_RESULT_FIELDS(F) \
    F(method, "method", Required) F(data, "data", Optional) F(id, "id", Optional) F(code, "code", Skip)
    // clang-format on
    PELKO_RECORD(ActionResult, ACTION_RESULT_FIELDS)
#undef ACTION_RESULT_FIELDS

    [[nodiscard]] Json toJson() const;
    // "code" is the integer 0 or -1; absent or null is success; anything else
    // fails, as does a "method" that is not a wire name.
    void readJson(const Json &j);
    [[nodiscard]] static ActionResult fromJson(const Json &j);
    // The same, the data moved out of the line's document (a reply may run to
    // megabytes).
    [[nodiscard]] static ActionResult fromJson(Json &&j);
};

namespace ActionResultExt {
// Success carries the data; an error carries the data as text for its message.
[[nodiscard]] Result<Json> toResult(const ActionResult &result);
// The same, the data moved out (a configuration answer runs to megabytes).
[[nodiscard]] Result<Json> toResult(ActionResult &&result);
}  // namespace ActionResultExt
