/*
 * Builds each section by appending names in display order, so a row's place is set by where its
 * push_back stands.
 */
#include "views/settings/settings_rows.h"

using namespace Qt::StringLiterals;

namespace settings_rows {

QList<QString> settingsSection(const Conditions &c) {
    // The settings form with a session and no loopback tool gives language, theme, hotkeys,
    // application, devices, rescue, runtimeLog.
    const bool tools = c.form == Form::tools;
    QList<QString> rows{u"language"_s, u"theme"_s};
    if (tools) rows.push_back(u"backupAndRestore"_s);
    rows.push_back(u"hotkeys"_s);
    if (c.loopbackTool) rows.push_back(u"loopback"_s);
    rows.push_back(u"application"_s);
    if (!tools && c.loggedIn) rows.push_back(u"devices"_s);
    rows.push_back(u"rescue"_s);
    if (!tools) rows.push_back(u"runtimeLog"_s);
    return rows;
}

QList<QString> otherSection(const Conditions &c) {
    QList<QString> rows;
    if (c.developerMode) rows.push_back(u"developer"_s);
    rows.push_back(u"about"_s);
    return rows;
}

}  // namespace settings_rows
