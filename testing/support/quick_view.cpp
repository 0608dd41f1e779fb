/*
 * Loads QML into an exposed window for a test and answers questions about its items by walking
 * `childItems()` depth first. A search stops at the first match, a parent before its children and
 * earlier children before later ones. A load error is recorded as a test failure without stopping,
 * so `showView` still returns a view, whose root object may then be null.
 */
#include "support/quick_view.h"
#include "support/qt_tree_path.h"

#include <QDir>
#include <QQmlEngine>
#include <QTest>

#include <gtest/gtest.h>

namespace pelko::testing::quick {

QString artifactsDir(const QString &sub) {
    const QString dir = pelko::testing::qTreePath(PELKO_ARTIFACTS "/") + sub;
    QDir().mkpath(dir);
    return dir;
}

std::unique_ptr<QQuickView> showView(const QUrl &source, const QVariantMap &properties, QSize size) {
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    // Must come before `setSource`: initial properties are applied while the root object is being
    // created.
    view->setInitialProperties(properties);
    view->setSource(source);
    for (const auto &e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

namespace {
bool isRingOf(const QQuickItem *item, const QQuickItem *control) {
    const QVariant of = item->property("control");
    // An item without a `control` property gives an invalid variant and is judged by its name
    // alone, whichever control it belongs to.
    if (of.isValid() && of.value<QObject *>() == control) return true;
    return item->objectName().endsWith(QStringLiteral("FocusRing"));
}

QQuickItem *ringBelow(QQuickItem *from, const QQuickItem *control) {
    for (QQuickItem *child : from->childItems()) {
        if (isRingOf(child, control)) return child;
        if (QQuickItem *hit = ringBelow(child, control)) return hit;
    }
    return nullptr;
}
}  // namespace

bool focusRingSeen(QQuickItem *control) {
    QQuickItem *ring = control ? ringBelow(control, control) : nullptr;
    if (!ring || !ring->isVisible()) return false;
    qreal opacity = 1;
    // Opacities multiply along the parents: two of 0.7 leave 0.49, which counts as not seen.
    for (const QQuickItem *p = ring; p; p = p->parentItem()) opacity *= p->opacity();
    return opacity > 0.5;
}

QQuickItem *findItem(QQuickItem *from, const QString &name, bool visibleOnly) {
    if (!from) return nullptr;
    if (from->objectName() == name && (!visibleOnly || from->isVisible())) return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *hit = findItem(child, name, visibleOnly)) return hit;
    return nullptr;
}

QString itemName(const QQuickItem &item) {
    return item.objectName().isEmpty() ? QString::fromLatin1(item.metaObject()->className()) : item.objectName();
}

}  // namespace pelko::testing::quick
