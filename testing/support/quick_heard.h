#pragma once

// What a screen reader misses of a page: texts the eye reads that no node of
// the accessibility tree carries. The Devices page once drew its device names
// and the store its "No orders" with nothing in the tree, so a reader heard
// only the buttons.

#include <QQuickItem>
#include <QStringList>

namespace pelko::testing::quick {

// One line per text item below `root` that is shown, not transparent and not
// empty, whose words are neither in its own accessible name or description,
// nor in those of its nearest heard ancestor (an item with an `Accessible`
// object that is not ignored), nor in those of a heard item under that
// ancestor drawn over the text (a row's control laid over its lines), nor in
// those of a heard item beside it under the same parent (the radio or switch
// a label names, heard once by the label's words). Glyphs
// of the icon font are pictures, not texts, and are passed over.
[[nodiscard]] QStringList unheardTexts(const QQuickItem &root);

}  // namespace pelko::testing::quick
