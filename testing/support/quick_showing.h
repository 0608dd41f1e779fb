#pragma once

// What the accessibility tree says is on screen that the eye does not see. A
// reader's "showing" and its rectangle decide what it reads out and where a
// magnifier looks; Qt Quick reports an item showing wherever it lies, so a
// row scrolled under the bottom bar was read with the rows in view, and each
// tab of a strip claimed the whole strip.

#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace pelko::testing::quick {

// One line per node of `window`'s tree whose item is `root` or below it,
// that reports itself showing while the eye cannot see it where it says:
// its rectangle is not inside the part of its item left by the window and
// every clipping item above it, or all that part is under an opaque
// rectangle drawn later by an item that is not its own. With no
// `root`, every node of the window.
[[nodiscard]] QStringList falselyShown(QQuickWindow &window, const QQuickItem *root = nullptr);

}  // namespace pelko::testing::quick
