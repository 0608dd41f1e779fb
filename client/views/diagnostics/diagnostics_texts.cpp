/*
 * Picks one of a text's four language versions and finds the row titles by key. Callers normally
 * go through diagTr(), which supplies the current message locale; diagTextFor() takes the locale
 * as an argument.
 */
#include "views/diagnostics/diagnostics_texts.h"

#include "l10n/intl/inline_texts.h"
#include "l10n/intl/intl_lookup.h"

using namespace Qt::StringLiterals;

QString diagTextFor(const DiagText &text, const QString &localeName) {
    // inlineText() takes English first and Chinese last, unlike the struct's order. All four have
    // the same type, so the compiler would not notice a swap.
    return QString::fromUtf16(inlineText(localeName, text.en, text.ja, text.ru, text.zh));
}

QString diagTr(const DiagText &text) { return diagTextFor(text, l10n::currentLocaleName()); }

namespace diag_text {

const DiagText *rowTitle(const QString &key) {
    // Static, because the function returns the address of these texts and callers use it after the
    // return.
    static constexpr DiagText net{u"设备网络", u"Device network", u"デバイスネット", u"Сеть устройства"};
    static constexpr DiagText gw{u"网关连接", u"Gateway connection", u"ゲートウェイ接続", u"Подключение к шлюзу"};
    static constexpr DiagText cf{u"加速线路", u"Fast route (CF)", u"高速経路", u"Быстрый маршрут"};
    static constexpr DiagText table{u"地址表", u"Address table", u"アドレス表", u"Таблица адресов"};
    static constexpr DiagText login{u"登录状态", u"Login status", u"ログイン状態", u"Статус входа"};
    static constexpr DiagText sub{u"订阅", u"Subscription", u"サブスク", u"Подписка"};
    static constexpr DiagText core{u"代理核心", u"Proxy core", u"プロキシコア", u"Прокси-ядро"};
    static constexpr DiagText clock{u"时间同步", u"Clock sync", u"時刻同期", u"Синхр. времени"};
    if (key == u"net"_s) return &net;
    if (key == u"gw"_s) return &gw;
    if (key == u"cf"_s) return &cf;
    if (key == u"table"_s) return &table;
    if (key == u"login"_s) return &login;
    if (key == u"sub"_s) return &sub;
    if (key == u"core"_s) return &core;
    if (key == u"clock"_s) return &clock;
    return nullptr;
}

}  // namespace diag_text
