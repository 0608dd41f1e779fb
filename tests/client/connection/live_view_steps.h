// Finding, pressing and reading the model of a page shown in the live pages'
// host scene (LiveViewHost.qml), for the folder's view tests.
#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QVariant>

#include "support/quick_view.h"

#include <gtest/gtest.h>

namespace live_view_steps {

inline QQuickItem *find(QQuickView &view, const QString &name) {
    return pelko::testing::quick::findItem(view.contentItem(), name, true);
}

inline void click(QQuickView &view, QQuickItem *target, QPointF at = {-1, -1}) {
    ASSERT_NE(target, nullptr);
    if (at.x() < 0) at = QPointF(target->width() / 2, target->height() / 2);
    QTest::mouseClick(&view, Qt::LeftButton, {}, target->mapToScene(at).toPoint());
}

template <class T>
T *pageModel(QQuickView &view) {
    QObject *page = view.rootObject()->property("page").value<QObject *>();
    return page ? page->property("model").value<T *>() : nullptr;
}

}  // namespace live_view_steps
