// The quiet anchor of the hidden client: a Qt Quick window and a tray icon,
// the window hidden after its first frame, as a client closed to the tray.
// It prints "hidden" then and idles until it is ended.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QPixmap pixels(32, 32);
    pixels.fill(QColor(0x2d, 0x6c, 0xdf));
    QSystemTrayIcon tray{QIcon(pixels)};
    tray.setToolTip(QStringLiteral("Pelko"));
    tray.show();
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
        [window] {
            window->hide();
            std::printf("hidden\n");
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    return app.exec();
}
