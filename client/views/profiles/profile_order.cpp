/*
 * Takes the list by value and returns the result, so the caller sees a move only by assigning it
 * back.
 */
#include "views/profiles/profile_order.h"

namespace ProfileOrder {

QList<Profile> moved(QList<Profile> profiles, qsizetype from, qsizetype to) {
    if (from < 0 || from >= profiles.size() || to < 0 || to > profiles.size()) return profiles;
    // In [A, B, C], from 0 to 3 becomes an insert at 2 and gives [B, C, A]; from 1 to 2 changes
    // nothing.
    if (from < to) --to;
    Profile row = profiles.takeAt(from);
    profiles.insert(to, std::move(row));
    return profiles;
}

}  // namespace ProfileOrder
