#pragma once

// A logical node published as a Selector group of route entries, each a
// proxy named "__wr:<type>:<id>:<key>". When the node fails, the group's
// selection may move to a sibling entry (same type and id, another key).

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct WrRouteName {
    QString type;
    qint64 id = 0;
    QString key;
    friend bool operator==(const WrRouteName &, const WrRouteName &) = default;

    [[nodiscard]] static bool isInternal(const QString &name);
    [[nodiscard]] static std::optional<WrRouteName> decode(const QString &name);
    [[nodiscard]] bool isSiblingOf(const WrRouteName &other) const {
        return type == other.type && id == other.id && key != other.key;
    }
};

// The untried siblings of `current`, in group order.
[[nodiscard]] QStringList siblingRouteEntries(const QString &current, const QStringList &entries,
                                              const QSet<QString> &tried);

inline constexpr int kMaxRouteHops = 3;
