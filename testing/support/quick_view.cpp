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
    view->setInitialProperties(properties);
    view->setSource(source);
    for (const auto &e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

QQuickItem *findItem(QQuickItem *from, const QString &name, bool visibleOnly) {
    if (!from) return nullptr;
    if (from->objectName() == name && (!visibleOnly || from->isVisible())) return from;
    for (QQuickItem *child : from->childItems())
        if (QQuickItem *hit = findItem(child, name, visibleOnly)) return hit;
    return nullptr;
}

}  // namespace pelko::testing::quick
