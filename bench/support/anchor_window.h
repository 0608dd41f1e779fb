#pragma once

// The anchors' window: a Qt Quick window with a line of text, the least a
// Qt Quick program draws. Calls `onFirstFrame` once, after its first frame.

#include <QByteArray>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <utility>

template <typename OnFirstFrame>
QQuickWindow *showAnchorWindow(QQmlApplicationEngine &engine, OnFirstFrame &&onFirstFrame) {
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { visible: true; width: 760; height: 760\n"
                                      "  Rectangle { anchors.fill: parent; color: \"#2d6cdf\" }\n"
                                      "  Text { anchors.centerIn: parent; text: \"Pelko\" } }\n"));
    if (engine.rootObjects().isEmpty()) return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window == nullptr) return nullptr;
    QObject::connect(window, &QQuickWindow::frameSwapped, &engine, std::forward<OnFirstFrame>(onFirstFrame),
                     Qt::SingleShotConnection);
    return window;
}
