/*
 * Offers the user a way out of connection trouble: texts in four languages, a repair that runs as
 * a coroutine, and a route to the diagnostics. The work itself comes in through the ports, which
 * forGateway fills for the application. reconnect() starts runRepair(), which announces the
 * running state, awaits the port and then reports success or failure by signal. The _reconnecting
 * flag links the two and keeps repairs from overlapping.
 */
#include "views/dashboard/selector/connection_trouble_model.h"

#include "common/antiblock/connection_repair.h"
#include "common/caught.h"
#include "common/detached_task.h"
#include "l10n/intl/inline_texts.h"
#include "l10n/intl/intl_lookup.h"

using namespace Qt::StringLiterals;

// The strings are matched by position, so a new text needs the same place in all four tables. The
// tables are static: built on the first call and kept until the program ends.
const RepairTexts &repairTextsFor(const QString &localeName) {
    static const RepairTexts en{
        u"Diagnostics"_s,
        u"Reconnect"_s,
        u"Cancel"_s,
        u"Reconnecting…"_s,
        u"Reconnected, retrying…"_s,
        u"Connection restored"_s,
        u"Still cannot connect. Try later or open Diagnostics."_s,
        u"Cannot reach server"_s,
        u"The network may be restricted. \"Reconnect\" will pick the fastest route and retry."_s,
        u"Subscription update failed"_s,
        u"Fetching the subscription timed out or failed. Try reconnecting."_s,
    };
    static const RepairTexts zh{
        u"系统诊断"_s,
        u"重新连接"_s,
        u"取消"_s,
        u"正在重新连接…"_s,
        u"已重新连接，正在重试…"_s,
        u"网络已恢复"_s,
        u"仍无法连接，请稍后重试，或在\"系统诊断\"中查看"_s,
        u"连接服务器失败"_s,
        u"可能是网络受限。\"重新连接\"会自动优选线路并重试。"_s,
        u"订阅获取失败"_s,
        u"拉取订阅超时或失败，可能是线路拥堵，试试重新连接。"_s,
    };
    static const RepairTexts ja{
        u"システム診断"_s,
        u"再接続"_s,
        u"キャンセル"_s,
        u"再接続中…"_s,
        u"再接続しました。再試行中…"_s,
        u"接続が回復しました"_s,
        u"まだ接続できません。後でもう一度、または「システム診断」をご確認ください。"_s,
        u"サーバーに接続できません"_s,
        u"ネットワークが制限されている可能性があります。「再接続」で最適な経路を選び再試行します。"_s,
        u"サブスク取得に失敗"_s,
        u"サブスクの取得がタイムアウト/失敗しました。再接続をお試しください。"_s,
    };
    static const RepairTexts ru{
        u"Диагностика"_s,
        u"Переподключить"_s,
        u"Отмена"_s,
        u"Переподключение…"_s,
        u"Переподключено, повтор…"_s,
        u"Соединение восстановлено"_s,
        u"Подключиться не удалось. Повторите позже или откройте Диагностику."_s,
        u"Сервер недоступен"_s,
        u"Возможно, сеть ограничена. «Переподключить» выберет лучший маршрут и повторит."_s,
        u"Не удалось обновить подписку"_s,
        u"Время ожидания подписки истекло. Попробуйте переподключить."_s,
    };
    // The order here is en, ja, ru, zh, not the order of the tables above. All four share one
    // type, so the compiler would not notice a swap.
    return inlineText(localeName, en, ja, ru, zh);
}

// Looks the locale up on each call; a reference kept from an earlier call stays with the earlier
// language.
const RepairTexts &repairStr() { return repairTextsFor(l10n::currentLocaleName()); }

ConnectionTroubleModel::ConnectionTroubleModel(Ports ports, QObject *parent)
    : QObject(parent), _ports(std::move(ports)) {}

ConnectionTroubleModel::~ConnectionTroubleModel() = default;

std::unique_ptr<ConnectionTroubleModel> ConnectionTroubleModel::forGateway(std::function<void()> openDiagnostics,
                                                                           QObject *parent) {
    Ports ports;
    ports.repair = [] { return repairConnection(); };
    ports.openDiagnostics = std::move(openDiagnostics);
    return std::make_unique<ConnectionTroubleModel>(std::move(ports), parent);
}

void ConnectionTroubleModel::reconnect() {
    if (_reconnecting) return;
    // A QCoro task runs at once up to its first suspension, so _reconnecting is already true when
    // a second call arrives.
    runDetached(runRepair());
}

void ConnectionTroubleModel::openDiagnostics() {
    if (_ports.openDiagnostics) _ports.openDiagnostics();
}

QCoro::Task<> ConnectionTroubleModel::runRepair() {
    // Taken before the await and held in the coroutine's own frame, so it can still be asked after
    // the model is destroyed.
    const Lifetime::Token life = _lifetime.token();
    _reconnecting = true;
    Q_EMIT reconnectingChanged();
    // Stays false when no repair port is set, so that case is reported as a failed repair.
    bool ok = false;
    try {
        if (_ports.repair) {
            auto repairing = _ports.repair();
            ok = co_await std::move(repairing);
        }
    } catch (...) {
        logCaught(u"connection repair"_s);
        // An exception ends up as an ordinary failure, so the code below still clears the flag and
        // a later reconnect() is not blocked.
        ok = false;
    }
    // The model may have been destroyed during the await; leaving here avoids touching its members
    // or emitting its signals.
    if (life.ended()) co_return;
    // Cleared before the signals, so a slot on reconnected can call reconnect() again straight
    // away.
    _reconnecting = false;
    Q_EMIT reconnectingChanged();
    Q_EMIT reconnected(ok);
}

#include "moc_connection_trouble_model.cpp"
