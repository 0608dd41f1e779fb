// The quiet anchor of the hidden client: a Qt Quick window and a tray icon,
// the window hidden after its first frame, as a client closed to the tray.
// It prints "hidden" then and idles until it is ended.

#include "anchor_window.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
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
    QQuickWindow *window = nullptr;
    window = showAnchorWindow(engine, [&window] {
        window->hide();
        std::printf("hidden\n");
        std::fflush(stdout);
    });
    if (window == nullptr) return 1;
    return app.exec();
}
