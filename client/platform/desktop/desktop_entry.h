#pragma once

// XDG desktop entries: those that make this program the handler of a URL
// scheme ("MimeType=x-scheme-handler/<scheme>;"), for desktops that read
// scheme handlers from them, and the autostart entry that starts it at login.

#include "common/result.h"

#include <QString>

#include <optional>

namespace DesktopEntry {

// The program of an Exec value: the path quoted by the desktop-entry rules.
// None for a path that cannot be written into an entry (a line break).
[[nodiscard]] std::optional<QString> quotedProgram(const QString &executablePath);
// The Exec value of a scheme handler: the quoted program, then " %u".
[[nodiscard]] std::optional<QString> execLine(const QString &executablePath);
// "pelkoclient-<scheme>.desktop" in `dir` (made when missing), replaced
// atomically.
[[nodiscard]] Result<void> writeSchemeHandler(const QString &dir, const QString &scheme, const QString &executablePath);
// "$XDG_DATA_HOME/applications" (or ~/.local/share/applications).
[[nodiscard]] QString applicationsDir();

// "$XDG_CONFIG_HOME/autostart" (or ~/.config/autostart).
[[nodiscard]] QString autostartDir();
// "pelkoclient.desktop" in `dir` (made when missing), replaced atomically: the
// desktop starts the program at login with the Exec value `exec`.
[[nodiscard]] Result<void> writeAutostart(const QString &dir, const QString &exec);
// The Exec value of that entry while it is in force; none when the file is
// missing or unreadable, or the desktop's settings turned it off ("Hidden=true",
// "X-GNOME-Autostart-enabled=false").
[[nodiscard]] std::optional<QString> autostartExec(const QString &dir);
// Removes the entry; a missing one is no failure.
[[nodiscard]] Result<void> removeAutostart(const QString &dir);

}  // namespace DesktopEntry
