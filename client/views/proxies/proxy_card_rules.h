#pragma once

// What a proxy card shows for a node's delay and what tapping it does, by the
// group's type. Plain values, so the card and its tests read the same rules.

#include "enum/enums.h"

#include <QColor>
#include <QString>

#include <optional>

enum class DelayLook {
    untested,  // a bolt button that tests the node
    testing,   // a spinner; tapping does nothing
    timeout,   // "Timeout" in red
    fast,      // "N ms" in green
    slow,      // "N ms" in amber
};

struct DelayShown {
    DelayLook look = DelayLook::untested;
    QString text;  // "N ms"; empty for the looks without a number
    QColor colour;
    bool tapTests = true;
    bool operator==(const DelayShown &) const = default;
};

inline constexpr qint64 kSlowDelayFrom = 600;

[[nodiscard]] DelayShown delayShown(std::optional<qint64> delay);
// The look as the card's QML names it: "untested", "testing", "timeout", "fast", "slow".
[[nodiscard]] QString delayLookName(DelayLook look);

// Tapping a card: either a choice to store and send to the engine (an empty
// name clears the stored choice, so the group's automatic choice applies
// again), or the notice that the group cannot be chosen from.
struct CardTap {
    bool selects = false;
    QString name;
    bool operator==(const CardTap &) const = default;
};

[[nodiscard]] CardTap cardTap(GroupType type, const std::optional<QString> &storedChoice, const QString &node);
