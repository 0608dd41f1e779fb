/*
 * Answers which member a group stands on, finds groups by name and orders delay states for
 * sorting.
 */
#include "models/common/group_ext.h"

#include "models/common/delay_state.h"

namespace GroupExt {
QString getCurrentSelectedName(const Group &group, const QString &proposalName) {
    const QString now = group.now.value_or(QString());
    if (GroupTypeExtension::isComputedSelected(group.type)) return now.isEmpty() ? proposalName : now;
    return proposalName.isEmpty() ? now : proposalName;
}
}  // namespace GroupExt

namespace GroupsExt {
// The result points into the caller's list and is valid only while that list lives unchanged.
const Group *getGroup(const QList<Group> &groups, const QString &name) {
    for (const Group &g : groups)
        if (g.name == name) return &g;
    return nullptr;
}
}  // namespace GroupsExt

namespace DelayStateExt {
namespace {
// Ranks the sign before the size, so delays of 80, 200, 0 and -1 sort in just that order, although
// -1 is the smallest number.
int delayClass(qint64 delay) { return delay > 0 ? 0 : (delay == 0 ? 1 : 2); }
}  // namespace

int compareTo(const DelayState &a, const DelayState &b) {
    const int ca = delayClass(a.delay);
    const int cb = delayClass(b.delay);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (a.delay != b.delay) return a.delay < b.delay ? -1 : 1;
    if (a.group != b.group) return a.group ? -1 : 1;
    return 0;
}
}  // namespace DelayStateExt
