// The main() of a view test that takes pictures. In the pictures run
// (PELKO_PICTURES=1): the software renderer, the packaged fonts and the
// stepped animation clock before the tests run; otherwise a plain Gui
// application, as every other Gui test has.
#include "l10n/app_localizations.h"
#include "pictures.h"
#include "qml_warning_guard.h"
#include "render_support.h"
#include "support/test_group.h"
#include "support/tree_path.h"
#include "views/dashboard/power/ambient_motion.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::takeGroupArgument(argc, argv);
    const bool pictures = dashboard_pictures::enabled();
    if (pictures) pelko::testing::render::prepare(pelko::testing::treePath(PELKO_RENDER_FONTS_CONF).c_str());
    QGuiApplication app(argc, argv);
    if (pictures) {
        pelko::testing::render::start();
        // The ripples and the status dot run on a clock of their own, not the
        // stepped one: one moment of them, whatever the drawing took.
        AmbientMotion::holdAt(1000);
        AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    }
    ::testing::InitGoogleTest(&argc, argv);
    pelko::testing::failOnQmlWarnings();
    return pelko::testing::runGroup();
}
