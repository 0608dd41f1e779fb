/*
 * Shows an OrderHistory to QML as rows and runs the dialogs that paying or cancelling needs. The
 * history asks a question through an override, which creates a PageAnswer, emits a signal and
 * waits; the page replies through answerMethod or answerCancel. Payment goes through
 * PaymentPageModel::show in the same way. In open-only mode the page's closing is itself an
 * answer, which closePage gives once.
 */
#include "views/store/store_orders_model.h"

#include "common/detached_task.h"
#include "common/store_purchase/store_subscription.h"
#include "l10n/intl/intl_lookup.h"
#include "views/store/page_answer.h"
#include "views/store/payment_page_model.h"
#include "views/store/store_rows.h"

#include <QCoroSignal>

StoreOrdersModel::StoreOrdersModel(PanelApi &api, Clock &clock, StoreSubscriptionRoles &subscription, bool openOnly,
                                   QObject *parent)
    : QObject(parent), _api(api), _clock(clock), _subscription(subscription), _openOnly(openOnly),
      _history(api, *this, openOnly) {}

// If the page vanished without calling closePage, whoever waits for it gets false here; after an
// earlier close this call does nothing.
StoreOrdersModel::~StoreOrdersModel() {
    _lifetime.end();
    closePage(false);
}

void StoreOrdersModel::fetch() {
    auto fetching = _history.fetch();
    runDetached(std::move(fetching));
}

void StoreOrdersModel::payOrder(int position) {
    // Rows are built in the order of the history's list, so a row's position is its index there. A
    // position outside the current list, such as -1 or 3 of 3 orders, is ignored.
    if (position < 0 || static_cast<std::size_t>(position) >= _history.orders().size()) return;
    auto paying = _history.payOrder(_history.orders().at(static_cast<std::size_t>(position)));
    runDetached(std::move(paying));
}

void StoreOrdersModel::cancelOrder(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= _history.orders().size()) return;
    auto cancelling = _history.cancelOrder(_history.orders().at(static_cast<std::size_t>(position)));
    runDetached(std::move(cancelling));
}

void StoreOrdersModel::answerMethod(int row) {
    // Empty until the first question is asked. A second reply to the same question is dropped by
    // give().
    if (_methodAnswer) _methodAnswer->give(row);
}

void StoreOrdersModel::answerCancel(bool yes) {
    if (_cancelAnswer) _cancelAnswer->give(yes);
}

void StoreOrdersModel::closePage(bool settled) {
    // The full order tab is not awaited by anyone through pageClosed, so only the open-only page
    // emits it.
    if (!_openOnly || _pageClosed) return;
    _pageClosed = true;
    Q_EMIT pageClosed(settled);
}

void StoreOrdersModel::ordersChanged() {
    QVariantList rows;
    const QString locale = l10n::currentLocaleName();
    int position = 0;
    // The locale is read once, so all cards of one rebuild use the same language.
    for (const Json &order : _history.orders()) rows.append(orderCardRow(order, position++, locale));
    // Stored before changed goes out, since bindings read rows() during that signal.
    _rows = rows;
    Q_EMIT changed();
}

void StoreOrdersModel::showMessage(const QString &text) { Q_EMIT message(text); }

QCoro::Task<std::optional<Json>> StoreOrdersModel::chooseMethod(std::vector<Json> methods) {
    // Made before the signal, so a dialog that replies inside its handler already finds it. The
    // reply is queued and so reaches the wait below.
    _methodAnswer = std::make_unique<PageAnswer>();
    PageAnswer *answer = _methodAnswer.get();
    Q_EMIT methodChoiceRequested(methodDialogRows(methods));
    // The user's choice: no time limit, the dialog always answers.
    const QVariant row = co_await qCoro(answer, &PageAnswer::given);
    const int index = row.toInt();
    // The row indexes the list that was offered, which this coroutine keeps. With 3 methods, rows
    // 0 to 2 choose one; -1 or 3 means no choice.
    if (index < 0 || static_cast<std::size_t>(index) >= methods.size()) co_return std::nullopt;
    co_return methods.at(static_cast<std::size_t>(index));
}

QCoro::Task<bool> StoreOrdersModel::confirmCancel() {
    // Each question gets a new PageAnswer because one can be given only once; reusing the last
    // would drop the new reply.
    _cancelAnswer = std::make_unique<PageAnswer>();
    PageAnswer *answer = _cancelAnswer.get();
    Q_EMIT cancelConfirmationRequested();
    const QVariant yes = co_await qCoro(answer, &PageAnswer::given);
    co_return yes.toBool();
}

QCoro::Task<std::optional<bool>> StoreOrdersModel::pay(PaymentHandOff handOff) {
    auto showing = PaymentPageModel::show(_api, _clock, std::move(handOff),
                                          [this](PaymentPageModel *page) { Q_EMIT paymentRequested(page); });
    co_return co_await std::move(showing);
}

QCoro::Task<> StoreOrdersModel::fetchSubscription() {
    const Lifetime::Token life = _lifetime.token();
    auto fetching = autoFetchSubscription(_subscription);
    const QString notice = co_await std::move(fetching);
    // The tab may be gone by now, so the token, a local, is checked before the signal is emitted.
    if (life.ended() || notice.isEmpty()) co_return;
    Q_EMIT message(notice);
}

void StoreOrdersModel::noOpenOrderLeft() { Q_EMIT openOrdersSettled(); }
