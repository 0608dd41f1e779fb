#pragma once

// All that the eye and a screen reader are told wrongly of a part of a
// window, in one list: the three checks each page test runs together.

#include <QStringList>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace pelko::testing::quick {

// The texts below `part` a reader does not hear, what the tree shows of it
// that the eye does not see, and the controls whose ring does not stand out
// once Tab reaches them (`arrive` lets what that moved come to rest); one
// line each, headed by the check that found it.
[[nodiscard]] QStringList lookFaults(QQuickWindow &window, QQuickItem &part, const std::function<void()> &arrive);

}  // namespace pelko::testing::quick
