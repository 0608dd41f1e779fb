// A folder's program holds groups of every kind: each must still run in the
// application its kind had as a program of its own, or a core test would pass
// under Gui and a plain one inside an event loop it never had. One group of
// each kind (group_app_*_test.cpp) names the application it finds.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>

namespace group_application_check {

inline const char *runningApp() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return "none";
    return qobject_cast<QGuiApplication *>(app) ? "gui" : "core";
}

}  // namespace group_application_check
