#pragma once

// Whether this machine may show an embedded web view, and what must be set
// before the application object exists so that a view made later can draw
// into the program's windows. The web engine itself is not linked: Qt's QML
// import loads it with the first page that makes a view.
#include <QByteArray>
#include <QStringList>

namespace WebViewRuntime {

// Set to 1, the program behaves as on a machine without the web view runtime:
// pages fall back to their panels without a web view (tests of those panels).
inline constexpr const char *missingRuntimeSwitch = "PELKO_WEB_VIEW_RUNTIME_MISSING";

// Call before the QGuiApplication is made. Where the windows may draw through
// OpenGL, asks the application object for the OpenGL context that the
// engine's views share with the windows (their contexts exist long before
// the first view, so the sharing must be there from the start). Where the
// windows can only draw in software, the views draw in software too, and the
// engine is given a context it only reads, which loads no OpenGL driver.
void prepareBeforeApplication();

[[nodiscard]] bool available();

// What decides whether the engine may start its sandbox here.
struct StartConditions {
    bool root = false;          // the program runs as root
    QByteArray disableSandbox;  // QTWEBENGINE_DISABLE_SANDBOX
    QByteArray chromiumFlags;   // QTWEBENGINE_CHROMIUM_FLAGS
    QStringList arguments;      // the program's command line
};
// Run as root, the engine refuses to start with its sandbox on, and it does
// not fail alone: it ends the whole process. Unless whoever started the
// program turned the sandbox off, the views stay closed then and show their
// failure panel; the program never turns the sandbox off itself.
[[nodiscard]] bool sandboxBlocksStart(const StartConditions &conditions);
// The conditions of this process.
[[nodiscard]] StartConditions currentStartConditions();

// The runtime is there and the engine may start in this process: what every
// view and the chat's warm-up ask before they make the engine.
[[nodiscard]] bool mayStart();
// The runtime is there but the engine would not start (logged once).
[[nodiscard]] bool startRefused();

}  // namespace WebViewRuntime
