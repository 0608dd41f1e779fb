#pragma once

// What the desktop says about its look: light or dark, its accent colour and
// a dynamic colour palette when it has them.

#include "common/color/argb.h"
#include "models/state/brightness.h"

#include <optional>

namespace Appearance {

// From the application palette: a dark window colour means a dark desktop.
[[nodiscard]] Brightness platformBrightness();
// None where the toolkit reads no accent colour.
[[nodiscard]] std::optional<pelko::color::Argb> accentColor();
// The primary colour of the desktop's dynamic palette; none where there is none.
[[nodiscard]] std::optional<pelko::color::Argb> dynamicPrimary();

}  // namespace Appearance
