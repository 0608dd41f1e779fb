/*
 * Reads the engine's getProxies reply, which has two shapes, into one ProxiesData. An object under
 * "proxies" marks the wrapped shape, which the record's own reader handles; otherwise the
 * top-level entries are taken as the proxies and readFlat collects the group names itself. The
 * rvalue overload moves the proxy maps out and leaves the caller an empty object.
 */
#include "models/core/proxies_data.h"

#include <type_traits>
#include <utility>

namespace {
bool isGroupType(const QString &type) {
    static const QStringList groups = {QStringLiteral("Selector"), QStringLiteral("URLTest"),
                                       QStringLiteral("Fallback"), QStringLiteral("Relay"),
                                       QStringLiteral("LoadBalance")};
    // The match is exact and case-sensitive: "Selector" is a group, "selector" is not.
    return groups.contains(type);
}

// Each map is copied out of a `const Json` and moved out of a `Json`.
template <class Reply>
void readFlat(Reply &reply, ProxiesData &out) {
    for (auto it = reply.begin(); it != reply.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        // Both keys are skipped whatever they hold, so a proxy of either name would not be listed.
        if (key == u"code" || key == u"Port") continue;
        if (!it.value().is_object()) continue;
        QString typeText;
        const auto type = it.value().find("type");
        const bool typed = type != it.value().end();
        if (typed)
            typeText = type->is_string() ? QString::fromStdString(type->template get<std::string>())
                                         : pelko::json::dumpText(*type);
        // The type text must be read before this step, since the moving branch empties the map
        // that the type iterator points into.
        if constexpr (std::is_const_v<Reply>) out.proxies.insert(key, it.value());
        else out.proxies.insert(key, std::move(it.value()));
        // With A of type "Selector" and B of type "Direct", both land in proxies but only A in
        // all, which follows the iteration order of the reply.
        if (typed && isGroupType(typeText)) out.all.push_back(key);
    }
}

// Needed before readFlat, whose it.key() is valid only when iterating an object.
void requireObject(const Json &reply) {
    if (!reply.is_object())
        throw pelko::json::JsonError(QStringLiteral("getProxies: not an object: ") + pelko::json::kindName(reply));
}
}  // namespace

ProxiesReply readProxiesReply(const Json &reply) {
    requireObject(reply);
    ProxiesReply out;
    const auto wrapped = reply.find("proxies");
    // A "proxies" entry that is no object selects the flat shape, where readFlat then drops it.
    if (wrapped != reply.end() && wrapped->is_object()) {
        out.shape = ProxiesShape::wrapped;
        out.data = ProxiesData::fromJson(reply);  // a null or absent "all" reads as empty
        return out;
    }
    out.shape = ProxiesShape::flat;
    readFlat(reply, out.data);
    return out;
}

ProxiesReply readProxiesReply(Json &&reply) {
    requireObject(reply);
    ProxiesReply out;
    const auto wrapped = reply.find("proxies");
    if (wrapped != reply.end() && wrapped->is_object()) {
        // The record reads "all" by its own rules from what is left once the
        // maps are taken out; the maps are then moved in.
        Json proxies = std::exchange(*wrapped, Json::object());
        out.shape = ProxiesShape::wrapped;
        out.data = ProxiesData::fromJson(reply);
        for (auto it = proxies.begin(); it != proxies.end(); ++it)
            out.data.proxies.insert(QString::fromStdString(it.key()), std::move(it.value()));
    } else {
        out.shape = ProxiesShape::flat;
        // The named parameter is a non-const lvalue here, so Reply becomes Json and the maps are
        // moved.
        readFlat(reply, out.data);
    }
    // Clears the moved-from remains; after a throw above, this is not reached and the reply may be
    // partly emptied.
    reply = Json::object();
    return out;
}
