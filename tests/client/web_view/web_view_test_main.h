#pragma once

// The start of a test program that makes web views, as main() starts the
// client: the engine prepared before the application object, in a home of
// its own. The engine refuses to start its sandbox as root; only tests switch
// it off (a child the test starts inherits the switch).

#include "platform/desktop/linux/quick_renderer_choice.h"
#include "platform/web_view/web_view_runtime.h"
#include "support/temp_home.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

enum class WebViewTestRenderer {
    // The Qt Quick renderer the program would choose (QSG_RHI_BACKEND in the
    // environment keeps OpenGL), so the engine draws the way the windows do.
    program,
    // Qt's default: for programs that show no window.
    untouched,
};

// Runs the program's tests; `beforeRun` is called once the test framework is
// set up (a listener of its own, say).
template <class BeforeRun>
int runWebViewTests(int argc, char **argv, WebViewTestRenderer renderer, BeforeRun beforeRun) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const pelko::testing::TempHome home;
    WebViewRuntime::prepareBeforeApplication();
    QGuiApplication app(argc, argv);
    if (renderer == WebViewTestRenderer::program) (void)applyQuickRendererChoice();
    ::testing::InitGoogleTest(&argc, argv);
    beforeRun();
    return RUN_ALL_TESTS();
}

inline int runWebViewTests(int argc, char **argv, WebViewTestRenderer renderer) {
    return runWebViewTests(argc, argv, renderer, [] {});
}
