#pragma once

// Last geometry of the main window.

#include "common/record.h"

#include <optional>

struct WindowProps {
    double width = 0.0;
    double height = 0.0;
    std::optional<double> top;
    std::optional<double> left;

// clang-format off
#define WINDOW_PROPS_FIELDS(F) \
    F(width, "width", Optional) F(height, "height", Optional) F(top, "top", Optional) F(left, "left", Optional)
    // clang-format on
    PELKO_RECORD(WindowProps, WINDOW_PROPS_FIELDS)
    PELKO_RECORD_JSON(WindowProps, WINDOW_PROPS_FIELDS)
};
