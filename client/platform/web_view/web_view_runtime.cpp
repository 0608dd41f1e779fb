#include "web_view_runtime.h"

#include "platform/linux/quick_renderer_choice.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QOpenGLContext>

#include <memory>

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

}  // namespace WebViewRuntime
