// The idle-memory benchmark's anchors: a Qt Quick window with a line of
// text, in a program that loads the Qt libraries the client loads (and, in
// the second build, the web engine's too, linked but never started). It
// prints "ready" after its first frame and idles until it is ended.

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#ifdef PELKO_ANCHOR_WEB_ENGINE
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif

#include <cstdio>

int main(int argc, char **argv) {
#ifdef PELKO_ANCHOR_WEB_ENGINE
    // What a program that links the web engine calls before its application
    // object; the engine itself starts only with a first view.
    QtWebEngineQuick::initialize();
#endif
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { visible: true; width: 760; height: 760\n"
                                      "  Rectangle { anchors.fill: parent; color: \"#2d6cdf\" }\n"
                                      "  Text { anchors.centerIn: parent; text: \"Pelko\" } }\n"));
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window == nullptr) return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [] {
            std::printf("ready\n");
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    return app.exec();
}
