#pragma once

// The start of a benchmark that shows web views, and the site it opens: a virtual X display of its
// own, the engine prepared before the application object and the renderer the
// program would choose, then `run` with the application in place. Nothing of
// the user's session is touched: the home is a temporary one.

#include "platform/desktop/linux/quick_renderer_choice.h"
#include "platform/web_view/web_view_runtime.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"
#include "support/virtual_display.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <string>

// The payment site the benchmarks open, on loopback: one page of the site's
// blue (#1e88e5), which its first frame shows.
inline pelko::testing::HttpReply site(const pelko::testing::HttpRequestSeen &) {
    pelko::testing::HttpReply reply = pelko::testing::HttpReply::ok(
        R"(<html><head><title>Pay</title></head><body style="margin:0;background:#1e88e5">
        <h1 style="color:white;font-family:sans-serif">Order T1 · USD 19.99</h1></body></html>)");
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return reply;
}

template <typename Run>
int webViewBenchMain(int argc, char **argv, const char *name, Run &&run) {
    pelko::testing::VirtualDisplay display;
    std::string error;
    if (!display.start("1024x768x24", error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display.name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    // The engine refuses to start its sandbox as root; only tests and
    // benchmarks switch it off.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const pelko::testing::TempHome home;
    WebViewRuntime::prepareBeforeApplication();
    QGuiApplication app(argc, argv);
    const QuickRendererChoice renderer = applyQuickRendererChoice();
    if (!WebViewRuntime::available()) {
        std::fprintf(stderr, "%s: no web view runtime\n", name);
        return 1;
    }
    std::fprintf(stderr, "scene graph: %s\n", qPrintable(renderer.reason));
    return run();
}
