#include "core/engine_reply.h"

#include "common/json.h"
#include "core/reply_line_reader.h"

#include <exception>
#include <string_view>
#include <utility>

namespace {

void readAhead(EngineReply &reply) {
    ActionResult &r = reply.result;
    if (r.method != ActionMethod::getProxies || !r.id || r.id->isEmpty() || !r.data.is_object()) return;
    try {
        reply.proxies = Result<ProxiesReply>::success(readProxiesReply(std::move(r.data)));
    } catch (const std::exception &e) {
        reply.proxies = Result<ProxiesReply>::error(pelko::json::describeException(e));
    }
    // What the reading left is freed here, not where the reply is delivered.
    r.data = Json::object();
}

}  // namespace

Result<EngineReply> readEngineLine(QByteArrayView text) {
    const std::string_view line(text.data(), size_t(text.size()));
    // The plain lines the engine writes are read without a document for the
    // whole line; any other goes through the general parse, which judges it.
    if (auto quick = readReplyLineQuickly(line)) {
        EngineReply reply{std::move(*quick), std::nullopt};
        readAhead(reply);
        return Result<EngineReply>::success(std::move(reply));
    }
    auto parsed = pelko::json::parse(line);
    if (!parsed.value)
        return Result<EngineReply>::error(QStringLiteral("core socket 收到非 JSON, 已忽略: ") + parsed.error);
    EngineReply reply;
    try {
        reply.result = ActionResult::fromJson(std::move(*parsed.value));
    } catch (const std::exception &e) {
        return Result<EngineReply>::error(QStringLiteral("core socket line abandoned: ") +
                                          pelko::json::describeException(e));
    }
    readAhead(reply);
    return Result<EngineReply>::success(std::move(reply));
}
