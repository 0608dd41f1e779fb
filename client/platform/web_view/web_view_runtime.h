#pragma once

#include <QString>

// Whether this machine can show an embedded web view, and the engine's start,
// which must come before the application object exists.
namespace WebViewRuntime {

// Set to 1, the program behaves as on a machine without the web view runtime:
// pages fall back to their panels without a web view (tests of those panels).
inline constexpr const char *missingRuntimeSwitch = "PELKO_WEB_VIEW_RUNTIME_MISSING";

// Starts the web engine; call before the QGuiApplication is made. Does nothing
// when the runtime counts as missing.
void prepareBeforeApplication();

[[nodiscard]] bool available();

// The engine's version for the log, or an empty text when there is none.
[[nodiscard]] QString version();

}  // namespace WebViewRuntime
