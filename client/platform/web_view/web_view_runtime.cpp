#include "web_view_runtime.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <QByteArray>

namespace WebViewRuntime {

void prepareBeforeApplication() {
    if (!available()) return;
    QtWebEngineQuick::initialize();
}

bool available() { return qgetenv(missingRuntimeSwitch) != "1"; }

QString version() {
    if (!available()) return {};
    return QString::fromLatin1(qWebEngineChromiumVersion());
}

}  // namespace WebViewRuntime
