/*
 * Turns requests into wire lines and reply documents into results. A request leaves through
 * line(); a reply is read by ActionResult::fromJson, and toResult then maps its code to a success
 * with data or an error with text. The rvalue overloads of those two take the data out of their
 * argument instead of copying it.
 */
#include "models/core/action.h"

#include <utility>

QByteArray Action::line() const {
    QByteArray out;
    // The fixed text with null data takes 34 bytes, so 48 leaves 14 for the method name; longer
    // content only makes the buffer grow.
    out.reserve(48 + id.size());
    out += R"({"method":")";
    out += pelko::enumJsonName(method).toLatin1();
    out += R"(","data":)";
    if (data.is_null()) out += "null";
    else out += pelko::json::dump(data);
    out += R"(,"id":")";
    // Added without JSON escaping, so an id must not contain quotes, backslashes or line breaks.
    out += id.toLatin1();
    out += "\"}\n";
    return out;
}

Json ActionResult::toJson() const {
    Json j = Json::object();
    j["method"] = method;
    j["data"] = data;
    j["id"] = id;
    j["code"] = ResultTypeExt::code(code);
    return j;
}

void ActionResult::readJson(const Json &j) {
    pelko::json::requireKind(j, Json::value_t::object, "object");
    // Filled apart and moved in last, so a throw partway leaves this object as it was.
    ActionResult r;
    pelko::record::readField(j, "method", r.method, pelko::record::FieldMode::Required);
    pelko::record::readField(j, "data", r.data, pelko::record::FieldMode::Optional);
    pelko::record::readField(j, "id", r.id, pelko::record::FieldMode::Optional);
    if (const Json *c = pelko::json::field(j, "code")) {
        if (!c->is_number_integer())
            throw pelko::json::JsonError(QStringLiteral("code: not a result code: ") + pelko::json::dumpText(*c));
        const auto type = ResultTypeExt::fromCode(c->get<qint64>());
        if (!type)
            throw pelko::json::JsonError(QStringLiteral("code: not a result code: ") + pelko::json::dumpText(*c));
        r.code = *type;
    }
    *this = std::move(r);
}

ActionResult ActionResult::fromJson(const Json &j) {
    ActionResult r;
    r.readJson(j);
    return r;
}

ActionResult ActionResult::fromJson(Json &&j) {
    Json data;
    // The data is taken out before the const read, which then copies only a null in its place. If
    // that read throws, the caller's document has already lost its data. A document that is no
    // object is left for readJson to reject.
    if (j.is_object())
        if (const auto it = j.find("data"); it != j.end()) data = std::exchange(*it, nullptr);
    ActionResult r = fromJson(std::as_const(j));
    r.data = std::move(data);
    return r;
}

namespace ActionResultExt {

Result<Json> toResult(ActionResult &&result) {
    if (result.code == ResultType::success) return Result<Json>::success(std::move(result.data));
    return toResult(std::as_const(result));
}

Result<Json> toResult(const ActionResult &result) {
    if (result.code == ResultType::success) return Result<Json>::success(result.data);
    // Text is used as it stands, without JSON quotes; other values become JSON text, so {"a":1}
    // keeps its braces.
    const QString message = result.data.is_string() ? QString::fromStdString(result.data.get<std::string>())
                            : result.data.is_null() ? QStringLiteral("null")
                                                    : pelko::json::dumpText(result.data);
    return Result<Json>::error(message);
}

}  // namespace ActionResultExt
