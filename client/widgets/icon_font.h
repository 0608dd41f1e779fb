#pragma once

// The icon font for glyphs painted from C++ (QML's Icon names the same
// family): a glyph is its name, drawn as text through the font's ligatures.

#include <QFont>
#include <QString>

#include <algorithm>

[[nodiscard]] inline QFont iconFont(int pixelSize) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}
