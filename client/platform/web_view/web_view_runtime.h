#pragma once

// Whether this machine may show an embedded web view, and what must be set
// before the application object exists so that a view made later can draw
// into the program's windows. The web engine itself is not linked: Qt's QML
// import loads it with the first page that makes a view.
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

}  // namespace WebViewRuntime
