// main() of the page tests (pelko_add_page_test): the packaged fonts fixed
// before the application object exists, the software renderer, English texts;
// a QML warning fails the test that raised it.
#include "l10n/app_localizations.h"
#include "qml_warning_guard.h"
#include "render_support.h"
#include "support/tree_path.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::render::prepare(pelko::testing::treePath(PELKO_RENDER_FONTS_CONF).c_str());
    QGuiApplication app(argc, argv);
    pelko::testing::render::start();
    AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    ::testing::InitGoogleTest(&argc, argv);
    pelko::testing::failOnQmlWarnings();
    return RUN_ALL_TESTS();
}
