#pragma once

// The outbound modes as the views compare them, in the order of `Mode`.

#include "enum/enums.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace OutboundMode {
Q_NAMESPACE
QML_ELEMENT
enum Value { Rule, Global, Direct };
Q_ENUM_NS(Value)

[[nodiscard]] Value of(Mode mode);
// None for a value that names no mode.
[[nodiscard]] std::optional<Mode> modeOf(int value);
}  // namespace OutboundMode
