// The idle-memory benchmark's anchors: a Qt Quick window with a line of
// text, in a program that loads the Qt libraries the client loads (and, in
// the second build, the web engine's too, linked but never started). It
// prints "ready" after its first frame and idles until it is ended.

#include "anchor_window.h"

#include <QApplication>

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
    const QQuickWindow *window = showAnchorWindow(engine, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    if (window == nullptr) return 1;
    return app.exec();
}
