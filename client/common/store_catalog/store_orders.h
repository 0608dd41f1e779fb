#pragma once

// Order states and payment methods as the store screens show them.

#include "common/json.h"

#include <QString>

#include <optional>

// The order states the server reports in `status`.
enum class OrderState { pendingPayment = 0, provisioning = 1, cancelled = 2, completed = 3, deducted = 4 };

// The colour role an order state is drawn in; the page maps it to its theme.
enum class OrderTone { error, tertiary, muted, primary };

// The state of a record's `status` compared as an integer; none for any other value.
[[nodiscard]] std::optional<OrderState> orderState(const Json *status);
[[nodiscard]] QString orderStateLabel(const Json *status);
[[nodiscard]] OrderTone orderStateTone(const Json *status);
// Pending payment or provisioning: no new order is placed while one is open.
[[nodiscard]] bool isOpenOrder(const Json &order);

// The method that pays a whole order from the wallet's balance.
inline constexpr qint64 kWalletPaymentMethodId = 2099000000;

// "Pay from wallet" for the wallet's method whatever its name, else the
// method's `name` (empty when it has none).
[[nodiscard]] QString paymentMethodLabel(const Json &method);
