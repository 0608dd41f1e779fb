// The start-up benchmark's anchor: the least a Qt Quick program does before
// its first frame (one window holding one rectangle), reported the way the
// client reports it: "first frame" on standard output, then the end.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window { visible: true; width: 760; height: 760\n"
                                      "  Rectangle { anchors.fill: parent; color: \"#2d6cdf\" } }\n"));
    if (engine.rootObjects().isEmpty()) return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window == nullptr) return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        std::printf("first frame\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
