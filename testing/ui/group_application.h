// The application the running test group asked for with --pelko_app: none,
// a QCoreApplication or a QGuiApplication, alive as long as this object.
#pragma once

#include "../support/test_group.h"

#include <QCoreApplication>

#include <memory>

namespace pelko::testing {

class GroupApplication {
public:
    // Run by hand without --pelko_app, the tests get `fallback`.
    GroupApplication(int &argc, char **argv, GroupApp fallback = GroupApp::gui);
    GroupApplication(const GroupApplication &) = delete;
    GroupApplication &operator=(const GroupApplication &) = delete;
    ~GroupApplication();

    [[nodiscard]] bool gui() const { return _kind == GroupApp::gui; }

private:
    GroupApp _kind;
    std::unique_ptr<QCoreApplication> _app;
};

}  // namespace pelko::testing
