// The pictures build of a dashboard view test: the software renderer, the
// packaged fonts and the stepped animation clock before the tests run.
#include "l10n/app_localizations.h"
#include "render_support.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::render::prepare(PELKO_RENDER_FONTS_CONF);
    QGuiApplication app(argc, argv);
    pelko::testing::render::start();
    AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
