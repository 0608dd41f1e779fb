#include "web_view_runtime.h"

#include "common/common_print.h"
#include "platform/desktop/linux/quick_renderer_choice.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QOpenGLContext>

#include <memory>

#include <unistd.h>

// The OpenGL context that Qt's modules share with the windows' contexts. Qt Gui
// exports the pair without a public header; the application object sets it
// when started with Qt::AA_ShareOpenGLContexts.
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

std::unique_ptr<QOpenGLContext> &standInShareContext() {
    static std::unique_ptr<QOpenGLContext> context;
    return context;
}

void dropStandInShareContext() {
    if (qt_gl_global_share_context() == standInShareContext().get()) qt_gl_set_global_share_context(nullptr);
    standInShareContext().reset();
}

// The web engine takes a shared context for granted from the moment it loads,
// whichever way the windows draw. Where they draw in software it draws in
// software too and only reads the context's settings, so it gets one that is
// never created: no OpenGL driver comes into the process.
void giveStandInShareContext() {
    if (qt_gl_global_share_context() != nullptr) return;
    standInShareContext() = std::make_unique<QOpenGLContext>();
    qt_gl_set_global_share_context(standInShareContext().get());
    // Post routines run last first: this one after the engine's own end.
    qAddPostRoutine(dropStandInShareContext);
}

}  // namespace

namespace WebViewRuntime {

void prepareBeforeApplication() {
    if (openGlPossible()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return;
    }
    // Run inside the application object's start, once its platform is there.
    qAddPreRoutine(giveStandInShareContext);
}

bool available() { return qgetenv(missingRuntimeSwitch) != "1"; }

bool sandboxBlocksStart(const StartConditions &c) {
    if (!c.root) return false;
    // Turned off by whoever started the program: the variable set to anything
    // but "0", or the engine's own switch on its flags or the command line.
    const bool disabledByVariable = !c.disableSandbox.isEmpty() && c.disableSandbox != "0";
    const bool disabledBySwitch =
        c.chromiumFlags.split(' ').contains("--no-sandbox") || c.arguments.contains(QStringLiteral("--no-sandbox"));
    return !disabledByVariable && !disabledBySwitch;
}

StartConditions currentStartConditions() {
    StartConditions c;
    c.root = ::getuid() == 0 || ::geteuid() == 0;
    c.disableSandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    c.chromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (QCoreApplication::instance() != nullptr) c.arguments = QCoreApplication::arguments();
    return c;
}

bool startRefused() {
    if (!available() || !sandboxBlocksStart(currentStartConditions())) return false;
    static const bool logged = [] {
        CommonPrint::instance().log(
            QStringLiteral("[WebView] the web engine does not start as root with its sandbox on: the web pages "
                           "stay closed; run the client as a normal user to use them"),
            LogLevel::warning);
        return true;
    }();
    return logged;
}

bool mayStart() { return available() && !startRefused(); }

}  // namespace WebViewRuntime
