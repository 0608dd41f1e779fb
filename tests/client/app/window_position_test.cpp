// Where the window goes before it is first shown, and how large it is, over
// fake displays.

#include "fake_window_service.h"
#include "common/desktop/window.h"

#include <gtest/gtest.h>

namespace {

using pelko::testing::FakeWindowService;

enum class Placed { centred, moved, untouched };

TEST(WindowPosition, SavedGeometryAgainstTheDisplays) {
    // A 1920x1080 display whose visible area starts below a 30 px panel, and
    // one to its left.
    const DisplayInfo main{QPointF(0, 30), QSizeF(1920, 1080)};
    const DisplayInfo left{QPointF(-1280, 0), QSizeF(1280, 1024)};
    const DisplayInfo unknown{std::nullopt, QSizeF(4000, 4000)};
    struct Row {
        const char *name;
        std::optional<double> leftPos;
        std::optional<double> top;
        QList<DisplayInfo> displays;
        Placed placed;
    };
    const Row rows[] = {
        {"never saved", std::nullopt, std::nullopt, {main}, Placed::centred},
        {"saved at 0, 0", 0.0, 0.0, {main}, Placed::centred},
        {"only top saved as 0, left absent", std::nullopt, 0.0, {main}, Placed::centred},
        {"on the display", 100.0, 100.0, {main}, Placed::moved},
        {"on the display on the left", -1000.0, 200.0, {main, left}, Placed::moved},
        {"display gone", -1000.0, 200.0, {main}, Placed::untouched},
        {"top-left off screen, bottom-right on a display", -700.0, 40.0, {main}, Placed::moved},
        {"top-left on the left edge", 0.0, 500.0, {main}, Placed::moved},
        {"top-left on the right edge, bottom-right beyond", 1920.0, 500.0, {main}, Placed::untouched},
        {"bottom-right on the visible top-left corner", -760.0, -730.0, {main}, Placed::moved},
        {"bottom-right on the bottom edge, top-left off screen", -100.0, 350.0, {main}, Placed::untouched},
        {"a display with no known corner is skipped", 5000.0, 5000.0, {unknown}, Placed::untouched},
    };
    // The pointer on the main display: centred on its work area.
    const QRectF mainArea(QPointF(0, 30), QSizeF(1920, 1050));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        FakeWindowService service(r.displays, mainArea);
        WindowProps props;
        props.width = 760;
        props.height = 760;
        props.left = r.leftPos;
        props.top = r.top;
        windowPosition(props, service);
        const QPointF saved(r.leftPos.value_or(0), r.top.value_or(0));
        const Placed placed = !service.moved            ? Placed::untouched
                              : *service.moved == saved ? Placed::moved
                                                        : Placed::centred;
        EXPECT_EQ(placed, r.placed);
        if (placed == Placed::centred) {
            EXPECT_EQ(*service.moved, QPointF(580, 175));
        }
    }
}

// A first start on a small or scaled display: the window takes 760 by 760
// where the work area has room, the work area's size where it has not (its
// pages scroll), and it never starts above or left of the work area, where
// its title bar and buttons could no longer be reached. Displays in logical
// pixels: a 1366 by 768 screen at 125 % is 1092 by 614, at 140 % 975 by 548;
// a 32 px panel along the top.
TEST(WindowPlacement, TheWindowFitsThePointersWorkArea) {
    struct Row {
        const char *name;
        QRectF workArea;
        QSizeF size;
        QPointF topLeft;
    };
    const Row rows[] = {
        {"1366x768 at 100 %", QRectF(0, 32, 1366, 736), QSizeF(760, 736), QPointF(303, 32)},
        {"1366x768 at 125 %", QRectF(0, 32, 1092, 582), QSizeF(760, 582), QPointF(166, 32)},
        {"1366x768 at 140 %", QRectF(0, 32, 975, 516), QSizeF(760, 516), QPointF(107, 32)},
        {"1280x720 at 100 %", QRectF(0, 32, 1280, 688), QSizeF(760, 688), QPointF(260, 32)},
        {"1920x1080 at 100 %, room to spare", QRectF(0, 32, 1920, 1048), QSizeF(760, 760), QPointF(580, 176)},
        {"a second display right of the first", QRectF(1920, 0, 1366, 768), QSizeF(760, 760), QPointF(2223, 4)},
        {"a narrow portrait display", QRectF(0, 0, 600, 1000), QSizeF(600, 760), QPointF(0, 120)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        FakeWindowService service({DisplayInfo{r.workArea.topLeft(), r.workArea.size()}}, r.workArea);
        Window::Deps deps;
        deps.service = &service;
        deps.acquireLock = [] { return true; };
        deps.exitProcess = [] {};
        Window window(std::move(deps));
        QCoro::Task<> init = window.init({});
        ASSERT_TRUE(init.isReady());
        ASSERT_TRUE(service.moved.has_value());
        EXPECT_EQ(*service.moved, r.topLeft);
        EXPECT_EQ(service.readySize, std::optional(r.size));
        EXPECT_EQ(service.minimumSize, std::optional(r.size));
        EXPECT_EQ(service.maximumSize, std::optional(r.size));
        EXPECT_GE(service.moved->y(), r.workArea.top());
        EXPECT_LE(service.moved->y() + r.size.height(), r.workArea.bottom());
    }
}

}  // namespace
