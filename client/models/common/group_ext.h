#pragma once

// What the screens and the connection logic ask of engine groups.

#include "models/group.h"

#include <QList>
#include <QString>

#include <optional>

namespace GroupExt {
// The member the group counts as selected, given the user's stored choice
// ("" for none): the engine's pick for URLTest and Fallback groups, else the
// stored choice, else the engine's present member, else "".
QString getCurrentSelectedName(const Group &group, const QString &proposalName);
}  // namespace GroupExt

namespace GroupsExt {
// The first group of that name.
const Group *getGroup(const QList<Group> &groups, const QString &name);
}  // namespace GroupsExt
