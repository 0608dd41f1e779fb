#include "platform/desktop/appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace Appearance {

Brightness platformBrightness() {
    if (QGuiApplication::instance() == nullptr) return Brightness::light;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

// Qt 6.4 has no accent role and Linux desktops no dynamic palette.
std::optional<pelko::color::Argb> accentColor() { return std::nullopt; }
std::optional<pelko::color::Argb> dynamicPrimary() { return std::nullopt; }

}  // namespace Appearance
