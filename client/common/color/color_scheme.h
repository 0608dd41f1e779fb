#pragma once

// The tonal colour scheme of the interface: every colour role the screens read,
// for one brightness, generated from a seed colour and a scheme variant.

#include "common/color/argb.h"

#include <QString>

#include <optional>

enum class DynamicSchemeVariant;

namespace pelko::color {

enum class Brightness { light, dark };

// name of each role, in the order the scheme lists them.
// clang-format off
#define PELKO_COLOR_ROLES(X)                                                                                 \
    X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer) X(primaryFixed) X(primaryFixedDim)     \
    X(onPrimaryFixed) X(onPrimaryFixedVariant) X(secondary) X(onSecondary) X(secondaryContainer)             \
    X(onSecondaryContainer) X(secondaryFixed) X(secondaryFixedDim) X(onSecondaryFixed)                        \
    X(onSecondaryFixedVariant) X(tertiary) X(onTertiary) X(tertiaryContainer) X(onTertiaryContainer)          \
    X(tertiaryFixed) X(tertiaryFixedDim) X(onTertiaryFixed) X(onTertiaryFixedVariant) X(error) X(onError)     \
    X(errorContainer) X(onErrorContainer) X(surface) X(onSurface) X(surfaceDim) X(surfaceBright)               \
    X(surfaceContainerLowest) X(surfaceContainerLow) X(surfaceContainer) X(surfaceContainerHigh)              \
    X(surfaceContainerHighest) X(onSurfaceVariant) X(outline) X(outlineVariant) X(shadow) X(scrim)            \
    X(inverseSurface) X(onInverseSurface) X(inversePrimary) X(surfaceTint)
// clang-format on

struct ColorScheme {
    Brightness brightness = Brightness::light;
#define PELKO_DECLARE_ROLE(name) Argb name = 0xff000000u;
    PELKO_COLOR_ROLES(PELKO_DECLARE_ROLE)
#undef PELKO_DECLARE_ROLE
    // A hand-made scheme may leave the container unset; readers then use surface.
    bool hasSurfaceContainer = true;

    [[nodiscard]] bool isDark() const { return brightness == Brightness::dark; }
    [[nodiscard]] Argb effectiveSurfaceContainer() const { return hasSurfaceContainer ? surfaceContainer : surface; }

    bool operator==(const ColorScheme &) const = default;

    // The role by its name; nothing for an unknown name.
    [[nodiscard]] std::optional<Argb> role(QStringView name) const;
};

// The generated scheme for a seed colour (alpha ignored) at standard contrast.
ColorScheme generateColorScheme(Argb seed, DynamicSchemeVariant variant, Brightness brightness);

// Unchanged when `pureBlack` is false; else opaque black surface and a container
// darkened by 5 percent. Every other role is kept.
ColorScheme toPureBlack(const ColorScheme &scheme, bool pureBlack);

}  // namespace pelko::color
