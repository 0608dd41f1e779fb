// The main() of a folder whose view tests take pictures. In the pictures run
// (PELKO_PICTURES=1): the software renderer, the packaged fonts and the
// stepped animation clock before the tests run; otherwise each group in its
// kind's application, as in every other folder's program.
#include "l10n/app_localizations.h"
#include "pictures.h"
#include "qml_warning_guard.h"
#include "render_support.h"
#include "group_application.h"
#include "support/test_group.h"
#include "support/tree_path.h"
#include "views/dashboard/power/ambient_motion.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::takeGroupArgument(argc, argv);
    const bool pictures = dashboard_pictures::enabled() &&
                          pelko::testing::groupApp(pelko::testing::GroupApp::gui) == pelko::testing::GroupApp::gui;
    if (pictures) pelko::testing::render::prepare(pelko::testing::treePath(PELKO_RENDER_FONTS_CONF).c_str());
    const pelko::testing::GroupApplication app(argc, argv);
    if (pictures) {
        pelko::testing::render::start();
        // The ripples and the status dot run on a clock of their own, not the
        // stepped one: one moment of them, whatever the drawing took.
        AmbientMotion::holdAt(1000);
        AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (app.gui()) pelko::testing::failOnQmlWarnings();
    return pelko::testing::runGroup();
}
