#pragma once

// Which of Qt Quick's renderers draws the program's windows. Qt Quick draws
// through OpenGL by default. Where the only OpenGL is a rasteriser on the
// processor (a machine without a graphics card, a virtual display, a remote
// desktop), every frame of that renderer rasterises and copies the whole
// window: the dashboard's slow ambient motion alone kept a third of a core
// busy, and the rasteriser doubled the resident memory. Qt Quick's software
// renderer draws only the parts of a frame that changed, so the program
// takes it there.
//
// Asking OpenGL for its renderer loads the driver, which stays in memory, so
// it is asked only where a graphics card's device is there at all; without
// one, every OpenGL there is a software one. QT_QUICK_BACKEND or
// QSG_RHI_BACKEND in the environment (Qt's own settings, e.g.
// QSG_RHI_BACKEND=opengl to keep OpenGL over a software rasteriser) leave the
// choice to Qt.

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// The name of an OpenGL implementation (its GL_RENDERER text) that
// rasterises on the processor.
[[nodiscard]] bool isSoftwareGlRenderer(QStringView renderer);

// A device node below `devRoot` through which a graphics card's driver
// renders: a DRM render node, NVIDIA's device or the Windows subsystem's GPU.
[[nodiscard]] bool hasGraphicsDevice(const QString &devRoot = QStringLiteral("/dev"));

struct QuickRendererChoice {
    bool software = false;
    QString reason;  // for the log
};

// `overriddenBy`: the environment setting that decides instead, if any.
// `glRenderer`: asks OpenGL for its renderer's name (none without usable
// OpenGL); called only when the answer decides.
[[nodiscard]] QuickRendererChoice chooseQuickRenderer(const QString &overriddenBy, bool graphicsDevice,
                                                      const std::function<std::optional<QString>()> &glRenderer);

// Reads the environment and the devices, asks OpenGL when that decides, and
// applies the choice. Call after the application object and before the first
// Qt Quick window.
QuickRendererChoice applyQuickRendererChoice();

// Known before the application object exists (nothing asked of OpenGL):
// whether the choice may turn out to draw through OpenGL. False where it can
// only be the software renderer: neither a graphics card's device nor a
// setting of Qt's, or Qt's setting naming the software renderer.
[[nodiscard]] bool openGlPossible(const QString &overriddenBy, bool graphicsDevice);
// The same from the environment and the devices.
[[nodiscard]] bool openGlPossible();
