#include "models/core/proxies_data.h"

namespace {
bool isGroupType(const QString &type) {
    static const QStringList groups = {QStringLiteral("Selector"), QStringLiteral("URLTest"),
                                       QStringLiteral("Fallback"), QStringLiteral("Relay"),
                                       QStringLiteral("LoadBalance")};
    return groups.contains(type);
}
}  // namespace

ProxiesReply readProxiesReply(const Json &reply) {
    ProxiesReply out;
    if (reply.is_object()) {
        const auto wrapped = reply.find("proxies");
        if (wrapped != reply.end() && wrapped->is_object()) {
            out.shape = ProxiesShape::wrapped;
            out.data = ProxiesData::fromJson(reply);  // a null or absent "all" reads as empty
            return out;
        }
    } else {
        throw pelko::json::JsonError(QStringLiteral("getProxies: not an object: ") + pelko::json::kindName(reply));
    }
    out.shape = ProxiesShape::flat;
    for (auto it = reply.begin(); it != reply.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (key == u"code" || key == u"Port") continue;
        if (!it.value().is_object()) continue;
        out.data.proxies.insert(key, it.value());
        const auto type = it.value().find("type");
        if (type == it.value().end()) continue;
        const QString typeText =
            type->is_string() ? QString::fromStdString(type->get<std::string>()) : pelko::json::dumpText(*type);
        if (isGroupType(typeText)) out.data.all.push_back(key);
    }
    return out;
}
