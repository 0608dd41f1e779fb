/*
 * Stateless rules that turn a node's delay into a look and a tap on its card into a choice, by the
 * group's type.
 */
#include "views/proxies/proxy_card_rules.h"

// No value means untested, 0 a test under way and a negative number a timeout; 599 gives a fast
// "599 ms" and 600 a slow "600 ms". The empty case must come first, since the later ones read the
// value.
DelayShown delayShown(std::optional<qint64> delay) {
    if (!delay) return {DelayLook::untested, {}, {}, true};
    if (*delay == 0) return {DelayLook::testing, {}, {}, false};
    if (*delay < 0) return {DelayLook::timeout, {}, QColor::fromRgba(0xFFF44336), true};
    const QString text = QString::number(*delay) + QStringLiteral(" ms");
    if (*delay < kSlowDelayFrom) return {DelayLook::fast, text, QColor::fromRgba(0xFF4CAF50), true};
    return {DelayLook::slow, text, QColor::fromRgba(0xFFC57F0A), true};
}

QString delayLookName(DelayLook look) {
    switch (look) {
    case DelayLook::untested:
        return QStringLiteral("untested");
    case DelayLook::testing:
        return QStringLiteral("testing");
    case DelayLook::timeout:
        return QStringLiteral("timeout");
    case DelayLook::fast:
        return QStringLiteral("fast");
    case DelayLook::slow:
        return QStringLiteral("slow");
    }
    return QStringLiteral("untested");
}

// A missing stored choice equals no node, so the first tap on a URLTest or Fallback card pins it.
CardTap cardTap(GroupType type, const std::optional<QString> &storedChoice, const QString &node) {
    switch (type) {
    case GroupType::URLTest:
    case GroupType::Fallback:
        // Tapping the pinned node again unpins it.
        return {true, storedChoice == node ? QString() : node};
    case GroupType::Selector:
        return {true, node};
    case GroupType::LoadBalance:
    case GroupType::Relay:
        return {};
    }
    return {};
}
