#pragma once

// The diagnostics page's own texts, outside the message catalogue: each held
// in Chinese, English, Japanese and Russian and picked by the beginning of the
// message locale ("zh", "ja", "ru"); every other locale, Persian too, reads
// English.

#include <QString>

struct DiagText {
    const char16_t *zh;
    const char16_t *en;
    const char16_t *ja;
    const char16_t *ru;
};

// `text` in the language of `localeName`.
[[nodiscard]] QString diagTextFor(const DiagText &text, const QString &localeName);
// `text` in the current message locale's language.
[[nodiscard]] QString diagTr(const DiagText &text);

namespace diag_text {

// Row titles by key; an unknown key has none.
[[nodiscard]] const DiagText *rowTitle(const QString &key);

inline constexpr DiagText online{u"已联网", u"Online", u"オンライン", u"В сети"};
inline constexpr DiagText noInternet{
    u"无法访问公网，请检查 Wi-Fi / 移动数据", u"No internet. Check Wi-Fi / mobile data.",
    u"インターネット無し。Wi-Fi/データを確認", u"Нет интернета. Проверьте Wi-Fi / данные"};
inline constexpr DiagText connected{u"已连通", u"Connected", u"接続済み", u"Подключено"};
inline constexpr DiagText serverUnreachable{u"连不上服务器，可能网络受限",
                                            u"Cannot reach server (network may be restricted)", u"サーバーに接続不可",
                                            u"Сервер недоступен"};
inline constexpr DiagText notOptimized{u"尚未优选", u"Not optimized yet", u"未最適化", u"Не оптимизировано"};
inline constexpr DiagText optimizationStale{u"优选结果已过期", u"Optimization is stale", u"最適化が古い",
                                            u"Оптимизация устарела"};
inline constexpr DiagText optimize{u"重新优选", u"Optimize", u"再最適化", u"Оптимизировать"};
inline constexpr DiagText optimized{u"已优选", u"Optimized", u"最適化済み", u"Оптимизировано"};
inline constexpr DiagText version{u"版本", u"Version", u"バージョン", u"Версия"};
inline constexpr DiagText bootstrapSet{u"使用内置引导集（未拉取最新）", u"Using bootstrap set (not refreshed)",
                                       u"組込みセット使用中", u"Встроенный набор"};
inline constexpr DiagText refresh{u"刷新", u"Refresh", u"更新", u"Обновить"};
inline constexpr DiagText loggedIn{u"已登录", u"Logged in", u"ログイン済み", u"Выполнен вход"};
inline constexpr DiagText notLoggedIn{u"未登录", u"Not logged in", u"未ログイン", u"Не выполнен вход"};
inline constexpr DiagText loginRequired{u"需先登录", u"Login required", u"要ログイン", u"Нужен вход"};
inline constexpr DiagText subscriptionOk{u"订阅可用", u"Subscription OK", u"サブスク取得OK", u"Подписка OK"};
inline constexpr DiagText subscriptionFailed{u"订阅获取失败", u"Subscription fetch failed", u"サブスク取得失敗",
                                             u"Сбой подписки"};
inline constexpr DiagText coreConnecting{u"连接中…", u"Connecting…", u"接続中…", u"Подключение…"};
inline constexpr DiagText coreRunning{u"运行中", u"Running", u"稼働中", u"Работает"};
inline constexpr DiagText coreStopped{u"未启动（首页开启代理后生效）", u"Stopped (turn on from Home)", u"停止中",
                                      u"Остановлено"};
inline constexpr DiagText clockNoData{u"无数据（网关未连通）", u"No data", u"データ無し", u"Нет данных"};
inline constexpr DiagText clockSkew{u"本机时钟偏差过大，请开启自动校时", u"Clock skew too large; enable auto time sync",
                                    u"時刻ずれ大", u"Большое смещение часов"};
inline constexpr DiagText clockOk{u"正常", u"OK", u"正常", u"OK"};
inline constexpr DiagText recheck{u"重新检测", u"Re-check", u"再診断", u"Перепроверить"};

}  // namespace diag_text
