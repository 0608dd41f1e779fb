// GoogleTest main for the desktop shell: a QApplication, since the tray's
// menu is a widget, with the English catalogue loaded as the program loads
// its language (mode and page names are looked up by key).
#include "l10n/app_localizations.h"
#include "qml_warning_guard.h"
#include "support/test_group.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    pelko::testing::takeGroupArgument(argc, argv);
    QApplication app(argc, argv);
    AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    ::testing::InitGoogleTest(&argc, argv);
    pelko::testing::failOnQmlWarnings();
    return pelko::testing::runGroup();
}
