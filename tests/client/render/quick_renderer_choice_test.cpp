// Which renderer Qt Quick gets: software rasterisers told from graphics cards
// by their OpenGL names, graphics devices found among device nodes, and the
// choice from both (OpenGL asked only where a graphics device is there).

#include "platform/desktop/linux/quick_renderer_choice.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

TEST(QuickRendererChoice, SoftwareRasterisersAreToldFromGraphicsCardsByTheirOpenGlNames) {
    struct Case {
        QString renderer;
        bool software;
    };
    const Case cases[] = {
        {u"llvmpipe (LLVM 15.0.6, 256 bits)"_s, true},
        {u"Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)"_s, true},
        {u"zink (llvmpipe (LLVM 15.0.6, 256 bits))"_s, true},
        {u"softpipe"_s, true},
        {u"Software Rasterizer"_s, true},
        {u"SWR (LLVM 6.0.0, 256 bits)"_s, true},
        {u"GDI Generic"_s, true},
        {u"D3D12 (Microsoft Basic Render Driver)"_s, true},
        {u"Apple Software Renderer"_s, true},
        // Hardware, some naming the compiler their shaders go through.
        {u"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"_s, false},
        {u"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"_s, false},
        {u"NVIDIA GeForce RTX 3060/PCIe/SSE2"_s, false},
        {u"D3D12 (NVIDIA GeForce RTX 3060)"_s, false},
        {u"V3D 4.2"_s, false},
        // A virtual machine's card that draws on the host's.
        {u"virgl (NVIDIA GeForce GTX 1080/PCIe/SSE2)"_s, false},
        {u"SVGA3D; build: RELEASE;  LLVM;"_s, false},
        {u""_s, false},
    };
    for (const Case &c : cases) EXPECT_EQ(isSoftwareGlRenderer(c.renderer), c.software) << c.renderer.toStdString();
}

TEST(QuickRendererChoice, GraphicsDevicesAreTheNodesADriverRendersThrough) {
    struct Case {
        const char *name;
        std::vector<std::string> nodes;
        bool device;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"a display controller without rendering", {"dri/card0", "dri/by-path/x"}, false},
        {"a render node", {"dri/card0", "dri/renderD128"}, true},
        {"NVIDIA's card", {"nvidiactl", "nvidia0"}, true},
        {"NVIDIA's control nodes only", {"nvidiactl", "nvidia-uvm", "nvidia-modeset"}, false},
        {"the Windows subsystem's GPU", {"dxg"}, true},
    };
    for (const Case &c : cases) {
        pelko::testing::TempDir dev;
        for (const std::string &node : c.nodes) dev.write(node, "");
        EXPECT_EQ(hasGraphicsDevice(QString::fromStdString(dev.path().string())), c.device) << c.name;
    }
}

// The last column is what can be told before the application object exists,
// with nothing asked of OpenGL: only where the choice cannot be OpenGL is it false.
TEST(QuickRendererChoice, TheSoftwareRendererWhereOpenGlIsMissingOrRunsOnTheProcessor) {
    struct Case {
        const char *name;
        QString overriddenBy;
        bool graphicsDevice;
        std::optional<QString> glRenderer;
        bool software;
        bool openGlAsked;
        // Known before the application object: whether OpenGL may draw.
        bool openGlPossible;
    };
    const std::optional<QString> llvmpipe = u"llvmpipe (LLVM 15.0.6, 256 bits)"_s;
    const std::optional<QString> card = u"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"_s;
    const Case cases[] = {
        {"no graphics card: the driver is never loaded", {}, false, llvmpipe, true, false, false},
        {"a card whose OpenGL rasterises on the processor", {}, true, llvmpipe, true, true, true},
        {"a card without usable OpenGL", {}, true, std::nullopt, true, true, true},
        {"a card with its own OpenGL", {}, true, card, false, true, true},
        {"Qt's setting decides without a card", u"QSG_RHI_BACKEND=opengl"_s, false, llvmpipe, false, false, true},
        {"Qt's setting decides with a card", u"QT_QUICK_BACKEND=software"_s, true, card, false, false, false},
        {"Qt's software setting without a card", u"QT_QUICK_BACKEND=software"_s, false, llvmpipe, false, false, false},
    };
    for (const Case &c : cases) {
        bool asked = false;
        const QuickRendererChoice choice = chooseQuickRenderer(c.overriddenBy, c.graphicsDevice, [&] {
            asked = true;
            return c.glRenderer;
        });
        EXPECT_EQ(choice.software, c.software) << c.name;
        EXPECT_EQ(asked, c.openGlAsked) << c.name;
        EXPECT_EQ(openGlPossible(c.overriddenBy, c.graphicsDevice), c.openGlPossible) << c.name;
    }
}

}  // namespace
