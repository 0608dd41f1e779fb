/*
 * Turns loose order and payment-method records into the states, labels and colour roles the
 * screens show. The label, tone and open-order functions all read the status through orderState,
 * so they agree on which values are known.
 */
#include "common/store_catalog/store_orders.h"

#include "common/json_fields.h"
#include "common/store_catalog/store_format.h"
#include "l10n/app_localizations.h"

using namespace pelko::json;

std::optional<OrderState> orderState(const Json *status) {
    const auto value = toIntSafe(status);
    // The cast below is valid only in this range: 4 is the last enumerator, so a further state
    // needs this bound raised too. A status of 7 gives no state, and so the unknown label, the
    // muted tone and an order that is not open.
    if (!value || *value < 0 || *value > 4) return std::nullopt;
    return static_cast<OrderState>(*value);
}

QString orderStateLabel(const Json *status) {
    const AppLocalizations l;
    const auto state = orderState(status);
    if (!state) return l.unknown();
    switch (*state) {
    case OrderState::pendingPayment:
        return l.pendingPayment();
    case OrderState::provisioning:
        return l.provisioning();
    case OrderState::cancelled:
        return l.orderCancelledStatus();
    case OrderState::completed:
        return l.orderCompleted();
    case OrderState::deducted:
        return l.orderDeducted();
    }
    return l.unknown();
}

OrderTone orderStateTone(const Json *status) {
    const auto state = orderState(status);
    if (!state) return OrderTone::muted;
    switch (*state) {
    case OrderState::pendingPayment:
        return OrderTone::error;
    case OrderState::provisioning:
        return OrderTone::tertiary;
    case OrderState::cancelled:
        return OrderTone::muted;
    case OrderState::completed:
    case OrderState::deducted:
        return OrderTone::primary;
    }
    return OrderTone::muted;
}

bool isOpenOrder(const Json &order) {
    const auto state = orderState(memberOf(order, "status"));
    // An empty optional equals neither state, so an unreadable status does not count as open.
    return state == OrderState::pendingPayment || state == OrderState::provisioning;
}

QString paymentMethodLabel(const Json &method) {
    if (toIntSafe(memberOf(method, "id")) == kWalletPaymentMethodId) return AppLocalizations().walletPay();
    return textOr(method, "name");
}
