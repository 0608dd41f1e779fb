// Where the window goes before it is first shown, over fake displays.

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
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        FakeWindowService service(r.displays);
        WindowProps props;
        props.width = 760;
        props.height = 760;
        props.left = r.leftPos;
        props.top = r.top;
        windowPosition(props, service);
        const Placed placed = service.centred ? Placed::centred : service.moved ? Placed::moved : Placed::untouched;
        EXPECT_EQ(placed, r.placed);
        if (placed == Placed::moved) {
            EXPECT_EQ(*service.moved, QPointF(r.leftPos.value_or(0), r.top.value_or(0)));
        }
        EXPECT_FALSE(service.centred && service.moved);
    }
}

}  // namespace
