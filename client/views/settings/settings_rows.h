#pragma once

// Which rows the settings and tools lists show, in their order. The two lists
// share most rows; the tools list trades Devices and Runtime log for Backup
// and restore, and rows that depend on a session or a setting come and go.

#include <QList>
#include <QString>

namespace settings_rows {

enum class Form { settings, tools };

// What the rows depend on, read each time a list is built.
struct Conditions {
    Form form = Form::settings;
    bool loggedIn = false;
    bool developerMode = false;
    // The loopback exemption tool exists on this system (Windows only, and
    // only beside the client).
    bool loopbackTool = false;
};

// The rows of the first section, by name ("language", "theme", ...).
[[nodiscard]] QList<QString> settingsSection(const Conditions &c);
// The rows of the section "other".
[[nodiscard]] QList<QString> otherSection(const Conditions &c);

}  // namespace settings_rows
