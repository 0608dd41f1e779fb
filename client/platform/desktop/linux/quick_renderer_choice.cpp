/*
 * Decides whether Qt Quick draws through OpenGL or its software renderer, and applies that.
 * applyQuickRendererChoice gathers the facts and chooseQuickRenderer turns them into a verdict
 * with a reason, going from the cheapest question to the dearest: the environment, then the device
 * nodes, then a throwaway OpenGL context. openGlPossible answers from the first two alone, so it
 * can run before an application object exists.
 */
#include "platform/desktop/linux/quick_renderer_choice.h"

#include <QDir>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>

#include <array>

using namespace Qt::StringLiterals;

// Mesa's rasterisers (llvmpipe, also under zink over lavapipe; softpipe; the
// old classic one; OpenSWR), Windows' own OpenGL 1.1 and its WARP device, and
// Apple's software renderer.
bool isSoftwareGlRenderer(QStringView renderer) {
    static constexpr std::array kNames{u"llvmpipe",          u"softpipe",    u"software rasterizer",
                                       u"software renderer", u"gdi generic", u"basic render driver"};
    for (const char16_t *name : kNames)
        if (renderer.contains(QStringView(name), Qt::CaseInsensitive)) return true;
    // Matched as a whole word and with its case, since three letters could otherwise turn up
    // inside a longer renderer name.
    static const QRegularExpression swr(u"\\bSWR\\b"_s);
    return swr.match(renderer).hasMatch();
}

bool hasGraphicsDevice(const QString &devRoot) {
    const QDir dev(devRoot);
    if (!QDir(dev.filePath(u"dri"_s)).entryList({u"renderD*"_s}, QDir::System | QDir::Files).isEmpty()) return true;
    // The digits keep out control nodes: nvidia0 counts as a card, nvidiactl and nvidia-uvm do
    // not.
    static const QRegularExpression nvidia(u"^nvidia[0-9]+$"_s);
    if (!dev.entryList({u"nvidia*"_s}, QDir::System | QDir::Files).filter(nvidia).isEmpty()) return true;
    return QFileInfo::exists(dev.filePath(u"dxg"_s));
}

QuickRendererChoice chooseQuickRenderer(const QString &overriddenBy, bool graphicsDevice,
                                        const std::function<std::optional<QString>()> &glRenderer) {
    if (!overriddenBy.isEmpty()) return {false, u"Qt's choice, set by "_s + overriddenBy};
    if (!graphicsDevice) return {true, u"software renderer: no graphics card's device"_s};
    const std::optional<QString> renderer = glRenderer();
    if (!renderer) return {true, u"software renderer: no usable OpenGL"_s};
    if (isSoftwareGlRenderer(*renderer))
        return {true, u"software renderer: OpenGL rasterises on the processor ("_s + *renderer + u')'};
    return {false, u"OpenGL ("_s + *renderer + u')'};
}

namespace {

// The GL_RENDERER text of the OpenGL the platform gives, none when it gives
// none that can be made current.
std::optional<QString> probeGlRenderer() {
    QOpenGLContext context;
    if (!context.create()) return std::nullopt;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    // Copied before the context is released. A null name gives an empty string, not nullopt, so
    // chooseQuickRenderer still counts OpenGL as usable.
    QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

QString overridingSetting() {
    // The first one set wins, and a variable set to nothing still counts: the text then ends in
    // the equals sign and is not empty.
    for (const char *name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"})
        if (qEnvironmentVariableIsSet(name)) return QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name);
    return {};
}

}  // namespace

bool openGlPossible(const QString &overriddenBy, bool graphicsDevice) {
    if (overriddenBy.isEmpty()) return graphicsDevice;
    return overriddenBy != u"QT_QUICK_BACKEND=software"_s;
}

bool openGlPossible() {
    const QString overriddenBy = overridingSetting();
    return openGlPossible(overriddenBy, overriddenBy.isEmpty() && hasGraphicsDevice());
}

QuickRendererChoice applyQuickRendererChoice() {
    const QString overriddenBy = overridingSetting();
    // With a setting present the devices are not read; the false passed instead has no effect,
    // because chooseQuickRenderer returns on the setting first.
    const QuickRendererChoice choice =
        chooseQuickRenderer(overriddenBy, overriddenBy.isEmpty() && hasGraphicsDevice(), probeGlRenderer);
    if (choice.software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}
