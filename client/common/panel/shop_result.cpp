/*
 * Turns a gateway result into a map and takes the data, or a text for the user, back out of it.
 * shopMap() builds the map, shopReportsFailure() judges it, and requireShopResult() looks for
 * "data" only after that verdict is good. formatMoney() stands apart and needs no map.
 */
#include "common/panel/shop_result.h"

#include "common/json_fields.h"

using namespace Qt::StringLiterals;
using namespace pelko::json;

namespace {

const char *const kSessionExpired = "登录信息已过期，请退出后重新登录再试";
const char *const kOperationFailed = "操作失败";

}  // namespace

Json shopMap(const GwResult &result) {
    Json map = Json::object();
    if (result.code == GwCode::reauth) {
        map["success"] = false;
        map["message"] = kSessionExpired;
        return map;
    }
    if (result.code == GwCode::ok) {
        map["data"] = result.data.value_or(Json());
        return map;
    }
    map["success"] = false;
    map["code"] = result.code;
    map["message"] = result.msg.isEmpty() ? std::string(kOperationFailed) : result.msg.toStdString();
    return map;
}

bool shopReportsFailure(const Json &map) {
    const Json *success = memberOf(map, "success");
    if (success && asFlag(*success) == std::optional(false)) return true;
    const Json *code = memberOf(map, "code");
    // An empty optional also differs from 0, so a code that asInteger() cannot read counts as a
    // failure; an absent code does not.
    return code && asInteger(*code) != std::optional<qint64>(0);
}

Result<Json, ShopFailure> requireShopResult(const Json &map, const QString &fallback) {
    if (!shopReportsFailure(map)) {
        if (const Json *data = memberOf(map, "data")) return Result<Json, ShopFailure>::success(*data);
        return Result<Json, ShopFailure>::failure({fallback});
    }
    QString message;
    if (const Json *m = memberOf(map, "message"); m && !m->is_null())
        message = (m->is_string() ? QString::fromStdString(m->get<std::string>()) : QString::fromStdString(m->dump()))
                      .trimmed();
    return Result<Json, ShopFailure>::failure({message.isEmpty() ? fallback : message});
}

QString formatMoney(qint64 cents, const QString &currency) {
    // The padding keeps small cents right: 1905 gives 19 and 5, shown as 19.05, and 5 gives 0.05.
    return currency + u' ' + QString::number(cents / 100) + u'.' + QString::number(cents % 100).rightJustified(2, u'0');
}
