/*
 * List helpers that return a changed copy and leave the argument alone.
 */
#include "widgets/list_reorder.h"

#include <QSet>

QStringList reorderEntries(const QStringList &entries, int oldIndex, int newIndex) {
    const auto n = entries.size();
    if (oldIndex < 0 || oldIndex >= n || newIndex < 0 || newIndex > n) return entries;
    // Taking the entry out shifts later ones down: moving 0 to 2 in a, b, c inserts at 1 and gives
    // b, a, c.
    if (oldIndex < newIndex) newIndex -= 1;
    QStringList out = entries;
    const QString moved = out.takeAt(oldIndex);
    out.insert(newIndex, moved);
    return out;
}

QStringList distinctEntries(const QStringList &entries) {
    QStringList out;
    QSet<QString> seen;
    for (const QString &e : entries)
        if (!seen.contains(e)) {
            seen.insert(e);
            out.append(e);
        }
    return out;
}
