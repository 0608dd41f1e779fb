/*
 * Marks the nested lookup with the caller's flag, which guards against endless recursion.
 */
#include "widgets/forwarding_accessible.h"

QAccessibleInterface *askOtherFactories(bool &asking, QObject *object) {
    asking = true;
    QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(object);
    asking = false;
    return inner;
}
