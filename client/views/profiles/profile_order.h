#pragma once

// The reorder sheet's working list: a copy of the shown profiles that drops
// move around until the check action hands it to the store.

#include "models/profile/profile.h"

#include <QList>

namespace ProfileOrder {
// The list after a drop of the row at `from` on the slot `to`, where `to`
// still counts the dragged row in its old place (so a move down lands one
// slot earlier once the row has left). Out-of-range indices change nothing.
QList<Profile> moved(QList<Profile> profiles, qsizetype from, qsizetype to);
}  // namespace ProfileOrder
