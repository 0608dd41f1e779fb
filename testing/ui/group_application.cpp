/*
 * Creates at most one Qt application object, chosen by the group's kind; for GroupApp::none the
 * pointer stays null.
 */
#include "group_application.h"

#include <QGuiApplication>

namespace pelko::testing {

GroupApplication::GroupApplication(int &argc, char **argv, GroupApp fallback) : _kind(groupApp(fallback)) {
    if (_kind == GroupApp::core) _app = std::make_unique<QCoreApplication>(argc, argv);
    if (_kind == GroupApp::gui) _app = std::make_unique<QGuiApplication>(argc, argv);
}

GroupApplication::~GroupApplication() = default;

}  // namespace pelko::testing
