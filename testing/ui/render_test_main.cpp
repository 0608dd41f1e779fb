// Renders each page of PELKO_RENDER_QML (one per component state family) to
// PNGs under PELKO_RENDER_OUT, light and dark. With PELKO_RENDER_REFERENCE each
// picture is compared with the checked-in reference of the same name there, so
// a visual change fails the test until the reference is renewed on purpose
// (PELKO_UPDATE_REFERENCES=1 writes the new pictures there instead). With
// PELKO_RENDER_LOCALE the pages render in that language, the toolkit's
// translations and layout direction included.
//
// The pictures are reproducible: the software renderer draws them, with one
// font set (PELKO_RENDER_FONTS_CONF lists only the packaged fonts, with fixed
// hinting) and animations on a stepped clock, so every page is caught at the
// same moment of its animations whatever the machine's speed.
#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "qml_warning_guard.h"
#include "render_support.h"
#include "widgets/theme.h"
#include "support/qt_tree_path.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
#ifdef PELKO_RENDER_APP
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)
#endif

namespace {

namespace render = pelko::testing::render;

QImage renderPage(const QString &file, bool dark) {
    Theme::instance().setDark(dark);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(760, 760);
    view.setSource(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_RENDER_QML "/") + file));
    EXPECT_EQ(view.status(), QQuickView::Ready) << file.toStdString();
    for (const auto &e : view.errors()) ADD_FAILURE() << e.toString().toStdString();
    return render::grab(view);
}

#ifdef PELKO_RENDER_REFERENCE
const QString kReference = pelko::testing::qTreePath(PELKO_RENDER_REFERENCE);
#else
const QString kReference;
#endif

TEST(RenderTest, EachStateFamilyRenders) {
    QDir().mkpath(pelko::testing::qTreePath(PELKO_RENDER_OUT));
    const QStringList files = QDir(pelko::testing::qTreePath(PELKO_RENDER_QML)).entryList({QStringLiteral("*.qml")});
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        for (bool dark : {false, true}) {
            const QImage image = renderPage(file, dark);
            ASSERT_FALSE(image.isNull()) << file.toStdString();
            EXPECT_EQ(image.size(), QSize(760, 760));
            // Something other than the background was drawn.
            const QRgb corner = image.pixel(0, 0);
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; y += 7)
                for (int x = 0; x < image.width() && !drawn; x += 7) drawn = image.pixel(x, y) != corner;
            EXPECT_TRUE(drawn) << file.toStdString();
            const QString name = file.chopped(4) + (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png"));
            render::check(name, image, kReference, pelko::testing::qTreePath(PELKO_RENDER_OUT));
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    render::prepare(pelko::testing::treePath(PELKO_RENDER_FONTS_CONF).c_str());
    QGuiApplication app(argc, argv);
    render::start();
#ifdef PELKO_RENDER_LOCALE
    if (const auto locale = Locale::fromSettingText(QStringLiteral(PELKO_RENDER_LOCALE))) {
        AppLocalizations::load(*locale);
        ToolkitLocalizations::load(*locale);
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
    pelko::testing::failOnQmlWarnings();
    return RUN_ALL_TESTS();
}
