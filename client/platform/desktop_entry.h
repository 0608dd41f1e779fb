#pragma once

// XDG desktop entries that make this program the handler of a URL scheme
// ("MimeType=x-scheme-handler/<scheme>;"), for desktops that read scheme
// handlers from them.

#include "models/result.h"

#include <QString>

#include <optional>

namespace DesktopEntry {

// The Exec value: the path quoted by the desktop-entry rules, then " %u".
// None for a path that cannot be written into an entry (a line break).
[[nodiscard]] std::optional<QString> execLine(const QString &executablePath);
// "pelkoclient-<scheme>.desktop" in `dir` (made when missing), replaced
// atomically.
[[nodiscard]] Result<void> writeSchemeHandler(const QString &dir, const QString &scheme, const QString &executablePath);
// "$XDG_DATA_HOME/applications" (or ~/.local/share/applications).
[[nodiscard]] QString applicationsDir();

}  // namespace DesktopEntry
