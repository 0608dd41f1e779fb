#pragma once

// Showing QML files in a window for the view tests: a view of a file with its
// first properties (load errors fail the test), items found along the visual
// tree (pages in a stack and popups are not their QObject children), and the
// folder the tests leave their pictures in.

#include <QQuickItem>
#include <QQuickView>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace pelko::testing::quick {

// build/tests/artifacts/<sub>, made when missing.
[[nodiscard]] QString artifactsDir(const QString &sub);

// The file in a window of `size` with the modules of qrc:/qt/qml, shown and
// exposed; each load error is a test failure.
[[nodiscard]] std::unique_ptr<QQuickView> showView(const QUrl &source, const QVariantMap &properties,
                                                   QSize size = {760, 760});

// The first item below `from` (itself included) of that object name; with
// `visibleOnly`, hidden ones are passed over.
[[nodiscard]] QQuickItem *findItem(QQuickItem *from, const QString &name, bool visibleOnly = false);

// The item's object name, or its class where it has none, for a failure.
[[nodiscard]] QString itemName(const QQuickItem &item);

// Whether `control`'s focus ring can be seen: a ring item below it (a
// FocusRing, whose `control` is it, or an item named "...FocusRing") that is
// visible and not made transparent by an ancestor up to the window.
[[nodiscard]] bool focusRingSeen(QQuickItem *control);

}  // namespace pelko::testing::quick
